/*
 * Makes the scrolling text available to form designs. The class is registered under its name, then
 * each property name is paired with a lambda that converts the design's value and passes it to the
 * control's setter.
 */
#include "controls/scrolling_text/register.h"

#include "controls/scrolling_text/scrolling_text.h"
#include "platform/core/exceptions.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"

void RegisterScrollingText(TDesignRegistry& r) {
  r.RegisterClass<TScrollingText, TControl>("TScrollingText");
  // The auto parameter accepts each lambda's own type, and TScrollingText is fixed here once for
  // all the properties.
  auto prop = [&r](const char* name, auto apply) {
    r.RegisterProperty<TScrollingText>(name, apply);
  };
  prop("Text", [](TScrollingText& s, const TDesignValue& v) { s.SetText(v.Str()); });
  prop("Speed", [](TScrollingText& s, const TDesignValue& v) { s.SetSpeed(v.Int()); });
  prop("BackgroundColor",
       [](TScrollingText& s, const TDesignValue& v) { s.SetBackgroundColor(DesignColor(v)); });
  prop("EdgeFadeWidth",
       [](TScrollingText& s, const TDesignValue& v) { s.SetEdgeFadeWidth(v.Int()); });
  prop("Layout", [](TScrollingText& s, const TDesignValue& v) {
    // The names a design may use are spelled out here, so a new enumerator needs its own pair.
    s.SetLayout(DesignEnum<TTextLayout>(
        v, {{"tlTop", tlTop}, {"tlCenter", tlCenter}, {"tlBottom", tlBottom}}));
  });
  prop("TextDirection", [](TScrollingText& s, const TDesignValue& v) {
    s.SetTextDirection(DesignEnum<TTextDirection>(
        v, {{"tdLeftToRight", tdLeftToRight}, {"tdRightToLeft", tdRightToLeft}}));
  });
  prop("PixelJump", [](TScrollingText& s, const TDesignValue& v) { s.SetPixelJump(v.Int()); });
}
