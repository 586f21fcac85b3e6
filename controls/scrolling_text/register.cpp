#include "controls/scrolling_text/register.h"

#include "controls/scrolling_text/scrolling_text.h"
#include "platform/core/exceptions.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"

namespace {

template <typename F>
void Prop(TDesignRegistry& r, const char* name, F apply) {
  RegisterSetter<TScrollingText>(r, name, apply);
}

}  // namespace

void RegisterScrollingText() {
  // The registry keeps every setter it is given; a second set would apply each value twice.
  static bool registered = false;
  if (registered) return;
  registered = true;
  TDesignRegistry& r = TDesignRegistry::Instance();
  r.RegisterClass("TScrollingText", [](TComponent* owner) { return new TScrollingText(owner); });
  Prop(r, "Text", [](TScrollingText& s, const TDesignValue& v) { s.SetText(v.Str()); });
  Prop(r, "Speed", [](TScrollingText& s, const TDesignValue& v) { s.SetSpeed(v.Int()); });
  Prop(r, "BackgroundColor",
       [](TScrollingText& s, const TDesignValue& v) { s.SetBackgroundColor(DesignColor(v)); });
  Prop(r, "EdgeFadeWidth",
       [](TScrollingText& s, const TDesignValue& v) { s.SetEdgeFadeWidth(v.Int()); });
  Prop(r, "Layout", [](TScrollingText& s, const TDesignValue& v) {
    s.SetLayout(DesignEnum<TTextLayout>(
        v, {{"tlTop", tlTop}, {"tlCenter", tlCenter}, {"tlBottom", tlBottom}}));
  });
  Prop(r, "TextDirection", [](TScrollingText& s, const TDesignValue& v) {
    s.SetTextDirection(DesignEnum<TTextDirection>(
        v, {{"tdLeftToRight", tdLeftToRight}, {"tdRightToLeft", tdRightToLeft}}));
  });
  Prop(r, "PixelJump", [](TScrollingText& s, const TDesignValue& v) { s.SetPixelJump(v.Int()); });
}
