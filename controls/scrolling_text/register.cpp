#include "controls/scrolling_text/register.h"

#include <map>
#include <string>

#include "controls/scrolling_text/scrolling_text.h"
#include "platform/core/exceptions.h"
#include "platform/ui/design.h"

namespace {

template <typename E>
E EnumValue(const TDesignValue& v, const std::map<std::string, E>& names) {
  const auto it = names.find(v.Ident());
  if (it == names.end()) throw EDesignError("unknown value " + v.Ident());
  return it->second;
}

TColor ColorValue(const TDesignValue& v) {
  if (v.kind == TDesignValue::Integer) return static_cast<TColor>(v.integer);
  return EnumValue<TColor>(v, {{"clBlack", clBlack},
                               {"clWhite", clWhite},
                               {"clGray", clGray},
                               {"clGreen", clGreen},
                               {"clRed", clRed},
                               {"clBtnFace", clBtnFace},
                               {"clWindow", clWindow},
                               {"clWindowText", clWindowText},
                               {"clHighlight", clHighlight},
                               {"clHighlightText", clHighlightText}});
}

template <typename F>
void Prop(TDesignRegistry& r, const char* name, F apply) {
  r.RegisterProperty(name, [apply](TComponent& c, const TDesignValue& v, const THandlerTable&) {
    auto* target = dynamic_cast<TScrollingText*>(&c);
    if (target == nullptr) return false;
    apply(*target, v);
    return true;
  });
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
       [](TScrollingText& s, const TDesignValue& v) { s.SetBackgroundColor(ColorValue(v)); });
  Prop(r, "EdgeFadeWidth",
       [](TScrollingText& s, const TDesignValue& v) { s.SetEdgeFadeWidth(v.Int()); });
  Prop(r, "Layout", [](TScrollingText& s, const TDesignValue& v) {
    s.SetLayout(EnumValue<TTextLayout>(
        v, {{"tlTop", tlTop}, {"tlCenter", tlCenter}, {"tlBottom", tlBottom}}));
  });
  Prop(r, "TextDirection", [](TScrollingText& s, const TDesignValue& v) {
    s.SetTextDirection(EnumValue<TTextDirection>(
        v, {{"tdLeftToRight", tdLeftToRight}, {"tdRightToLeft", tdRightToLeft}}));
  });
  Prop(r, "PixelJump", [](TScrollingText& s, const TDesignValue& v) { s.SetPixelJump(v.Int()); });
}
