// The classes and properties a form design may name.

#include <map>

#include "platform/controls/display_memo.h"
#include "platform/controls/flat_edit.h"
#include "platform/controls/flat_speed_button.h"
#include "platform/core/exceptions.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"
#include "platform/ui/form.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/list_box.h"
#include "platform/ui/panel.h"
#include "platform/ui/timer.h"

namespace {

// Accepts a charset as a plain number, passed on unchanged, or as one of the two names listed.
int Charset(const TDesignValue& v) {
  if (v.kind == TDesignValue::Integer) return v.Int();
  return DesignEnum<int>(
      v, {{"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET}});
}

// Combines a list of style names into one set of bits: a list of fsBold and fsItalic gives fsBold
// | fsItalic. An empty list gives 0, a plain font, and a repeated name changes nothing.
TFontStyles FontStyles(const TDesignValue& v) {
  static const std::map<std::string, unsigned> styles = {{"fsBold", fsBold},
                                                         {"fsItalic", fsItalic},
                                                         {"fsUnderline", fsUnderline},
                                                         {"fsStrikeOut", fsStrikeOut}};
  // Checked before items is read, so a single name outside a list is reported as an error rather
  // than taken for an empty set.
  if (v.kind != TDesignValue::List) throw EDesignError("a list of styles is expected");
  TFontStyles result = 0;
  for (const auto& item : v.items) result |= DesignEnum<unsigned>(item, styles);
  return result;
}

// Shortens the registrations below: the caller names the control type T, and F is deduced from the
// lambda. The lambda must take a T& and the design value.
template <typename T, typename F>
void Prop(TDesignRegistry& r, const char* name, F apply) {
  r.RegisterProperty<T>(name, apply);
}

// Event cannot be deduced from a lambda, so the caller spells it out after the control type; it
// must match the handler type the lambda takes.
template <typename T, typename Event, typename F>
void EventProp(TDesignRegistry& r, const char* name, F assign) {
  r.RegisterEvent<T, Event>(name, assign);
}

// Registers the three base classes as a chain, void marking the top, then the properties the
// controls have in common. Those registered for TControl are not repeated for the classes under
// it.
void RegisterControl(TDesignRegistry& r) {
  r.RegisterBase<TComponent, void>("TComponent");
  r.RegisterBase<TControl, TComponent>("TControl");
  r.RegisterBase<TWinControl, TControl>("TWinControl");
  Prop<TControl>(r, "Left", [](TControl& c, const TDesignValue& v) { c.SetLeft(v.Int()); });
  Prop<TControl>(r, "Top", [](TControl& c, const TDesignValue& v) { c.SetTop(v.Int()); });
  Prop<TControl>(r, "Width", [](TControl& c, const TDesignValue& v) { c.SetWidth(v.Int()); });
  Prop<TControl>(r, "Height", [](TControl& c, const TDesignValue& v) { c.SetHeight(v.Int()); });
  Prop<TControl>(r, "Visible", [](TControl& c, const TDesignValue& v) { c.SetVisible(v.Bool()); });
  Prop<TControl>(r, "Enabled", [](TControl& c, const TDesignValue& v) { c.SetEnabled(v.Bool()); });
  Prop<TControl>(r, "Color",
                 [](TControl& c, const TDesignValue& v) { c.SetColor(DesignColor(v)); });
  Prop<TControl>(r, "Caption", [](TControl& c, const TDesignValue& v) { c.SetCaption(v.Str()); });
  Prop<TControl>(r, "AccessibleName",
                 [](TControl& c, const TDesignValue& v) { c.SetAccessibleName(v.Str()); });
  // Names are matched to enumerators through the table, so a cursor added to TCursor needs a row
  // here before a design can use it.
  Prop<TControl>(r, "Cursor", [](TControl& c, const TDesignValue& v) {
    c.SetCursor(DesignEnum<TCursor>(v, {{"crDefault", crDefault},
                                        {"crArrow", crArrow},
                                        {"crHandPoint", crHandPoint},
                                        {"crIBeam", crIBeam}}));
  });
  Prop<TControl>(r, "ParentFont",
                 [](TControl& c, const TDesignValue& v) { c.SetParentFont(v.Bool()); });
  // The dotted names are ordinary property names to the registry. Each setter changes one
  // attribute of the control's own font in place and leaves the others as they are.
  Prop<TControl>(r, "Font.Name",
                 [](TControl& c, const TDesignValue& v) { c.Font().SetName(v.Str()); });
  Prop<TControl>(r, "Font.Height",
                 [](TControl& c, const TDesignValue& v) { c.Font().SetHeight(v.Int()); });
  // Goes through Charset, so both a number and a name are accepted.
  Prop<TControl>(r, "Font.Charset",
                 [](TControl& c, const TDesignValue& v) { c.Font().SetCharset(Charset(v)); });
  Prop<TControl>(r, "Font.Color",
                 [](TControl& c, const TDesignValue& v) { c.Font().SetColor(DesignColor(v)); });
  Prop<TControl>(r, "Font.Style",
                 [](TControl& c, const TDesignValue& v) { c.Font().SetStyle(FontStyles(v)); });
  // Events are stored by assignment to a public member, so a later assignment replaces the earlier
  // handler.
  EventProp<TControl, TNotifyEvent>(r, "OnClick",
                                    [](TControl& c, const TNotifyEvent& e) { c.OnClick = e; });
  EventProp<TControl, TMouseEvent>(r, "OnMouseDown",
                                   [](TControl& c, const TMouseEvent& e) { c.OnMouseDown = e; });
  EventProp<TControl, TMouseEvent>(r, "OnMouseUp",
                                   [](TControl& c, const TMouseEvent& e) { c.OnMouseUp = e; });
  EventProp<TControl, TMouseMoveEvent>(
      r, "OnMouseMove", [](TControl& c, const TMouseMoveEvent& e) { c.OnMouseMove = e; });

  // Tab and key entries belong to TWinControl, not TControl, because labels, images and flat speed
  // buttons are registered directly under TControl and take no part in keyboard focus.
  Prop<TWinControl>(r, "TabOrder",
                    [](TWinControl& c, const TDesignValue& v) { c.SetTabOrder(v.Int()); });
  Prop<TWinControl>(r, "TabStop",
                    [](TWinControl& c, const TDesignValue& v) { c.SetTabStop(v.Bool()); });
  EventProp<TWinControl, TKeyEvent>(r, "OnKeyDown",
                                    [](TWinControl& c, const TKeyEvent& e) { c.OnKeyDown = e; });
  EventProp<TWinControl, TKeyEvent>(r, "OnKeyUp",
                                    [](TWinControl& c, const TKeyEvent& e) { c.OnKeyUp = e; });
}

// Forms are registered as a base with TWinControl as parent, so position, colour, font and key
// events come from RegisterControl, and just the form's own entries are added here.
void RegisterForm(TDesignRegistry& r) {
  r.RegisterBase<TForm, TWinControl>("TForm");
  // The client size is set through its own setters, apart from the Width and Height registered for
  // TControl.
  Prop<TForm>(r, "ClientWidth", [](TForm& f, const TDesignValue& v) { f.SetClientWidth(v.Int()); });
  Prop<TForm>(r, "ClientHeight",
              [](TForm& f, const TDesignValue& v) { f.SetClientHeight(v.Int()); });
  Prop<TForm>(r, "AutoSize", [](TForm& f, const TDesignValue& v) { f.SetAutoSize(v.Bool()); });
  Prop<TForm>(r, "PixelsPerInch",
              [](TForm& f, const TDesignValue& v) { f.SetPixelsPerInch(v.Int()); });
  Prop<TForm>(r, "TextHeight", [](TForm& f, const TDesignValue& v) { f.SetTextHeight(v.Int()); });
  Prop<TForm>(r, "BorderStyle", [](TForm& f, const TDesignValue& v) {
    f.SetBorderStyle(DesignEnum<TFormBorderStyle>(v, {{"bsNone", bsNone}, {"bsSingle", bsSingle}}));
  });
  // Accepts an empty list and does nothing with it; the form parameter is unnamed because there is
  // nothing to set. Any other value stops with an error instead of being silently ignored.
  Prop<TForm>(r, "BorderIcons", [](TForm&, const TDesignValue& v) {
    // The kind is tested first, so items is looked at only when the value is a list.
    if (v.kind != TDesignValue::List || !v.items.empty())
      throw EDesignError("only [] is supported");
  });
  // Two placements can be named: the designed coordinates, or the centre of the screen.
  Prop<TForm>(r, "Position", [](TForm& f, const TDesignValue& v) {
    f.SetPosition(
        DesignEnum<TPosition>(v, {{"poDesigned", poDesigned}, {"poScreenCenter", poScreenCenter}}));
  });
  EventProp<TForm, TNotifyEvent>(r, "OnCreate",
                                 [](TForm& f, const TNotifyEvent& e) { f.OnCreate = e; });
  EventProp<TForm, TCloseEvent>(r, "OnClose",
                                [](TForm& f, const TCloseEvent& e) { f.OnClose = e; });
}

void RegisterPanel(TDesignRegistry& r) {
  r.RegisterClass<TPanel, TWinControl>("TPanel");
  // The three bevel names map to enumerators of the same name; a new bevel needs a row here as
  // well.
  Prop<TPanel>(r, "BevelOuter", [](TPanel& p, const TDesignValue& v) {
    p.SetBevelOuter(DesignEnum<TBevelCut>(
        v, {{"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}}));
  });
}

// A label sits under TControl, so it has caption, font and mouse events but no tab order. AutoSize
// is registered here as well as for TForm, since each has its own setter.
void RegisterLabel(TDesignRegistry& r) {
  r.RegisterClass<TLabel, TControl>("TLabel");
  Prop<TLabel>(r, "Transparent",
               [](TLabel& l, const TDesignValue& v) { l.SetTransparent(v.Bool()); });
  Prop<TLabel>(r, "AutoSize", [](TLabel& l, const TDesignValue& v) { l.SetAutoSize(v.Bool()); });
}

// These properties may appear in a design, but just with the value they have in effect here.
// Stretch set to false passes and changes nothing; set to true it throws, so a design that relies
// on it fails visibly.
void RegisterImage(TDesignRegistry& r) {
  r.RegisterClass<TImage, TControl>("TImage");
  // The names are string literals, which live as long as the program, so the registry may keep the
  // pointer after the loop ends.
  for (const char* off : {"Center", "Stretch", "Proportional", "AutoSize", "Transparent"}) {
    Prop<TImage>(r, off, [](TImage&, const TDesignValue& v) {
      if (v.Bool()) throw EDesignError("only false is supported");
    });
  }
}

// A timer is a TComponent but not a TControl, so it gets no position, colour or caption. Its
// Enabled is therefore registered separately from the one for controls.
void RegisterTimer(TDesignRegistry& r) {
  r.RegisterClass<TTimer, TComponent>("TTimer");
  Prop<TTimer>(r, "Enabled", [](TTimer& t, const TDesignValue& v) { t.SetEnabled(v.Bool()); });
  // Int returns a signed number while the interval is unsigned; the design is expected to give a
  // value that is not negative.
  Prop<TTimer>(r, "Interval", [](TTimer& t, const TDesignValue& v) {
    t.SetInterval(static_cast<uint32_t>(v.Int()));
  });
  // The timer takes its handler through a setter, unlike the controls, whose events are public
  // members.
  EventProp<TTimer, TNotifyEvent>(r, "OnTimer",
                                  [](TTimer& t, const TNotifyEvent& e) { t.SetOnTimer(e); });
}

void RegisterListBox(TDesignRegistry& r) {
  r.RegisterClass<TListBox, TWinControl>("TListBox");
  Prop<TListBox>(r, "ItemHeight",
                 [](TListBox& l, const TDesignValue& v) { l.SetItemHeight(v.Int()); });
  // The design uses the names bsNone and bsSingle for several classes, but in code those
  // enumerators belong to the form's border style. The table therefore maps them to the list box's
  // own: bsNone becomes bsListNone.
  Prop<TListBox>(r, "BorderStyle", [](TListBox& l, const TDesignValue& v) {
    l.SetBorderStyle(
        DesignEnum<TListBorderStyle>(v, {{"bsNone", bsListNone}, {"bsSingle", bsListSingle}}));
  });
}

// TFlatEdit::RegisterDesign registers the same class with the same names and setters, so a
// property added or changed in one list belongs in the other too.
void RegisterFlatEdit(TDesignRegistry& r) {
  r.RegisterClass<TFlatEdit, TWinControl>("TFlatEdit");
  // Uses SetText, which treats the value as text set by the program, so the loaded text leaves
  // nothing to undo.
  Prop<TFlatEdit>(r, "Text", [](TFlatEdit& e, const TDesignValue& v) { e.SetText(v.Str()); });
  Prop<TFlatEdit>(r, "CharCase", [](TFlatEdit& e, const TDesignValue& v) {
    e.SetCharCase(DesignEnum<TEditCharCase>(
        v, {{"ecNormal", ecNormal}, {"ecUpperCase", ecUpperCase}, {"ecLowerCase", ecLowerCase}}));
  });
  Prop<TFlatEdit>(r, "ColorFocused",
                  [](TFlatEdit& e, const TDesignValue& v) { e.SetColorFocused(DesignColor(v)); });
  Prop<TFlatEdit>(r, "ColorBorder",
                  [](TFlatEdit& e, const TDesignValue& v) { e.SetColorBorder(DesignColor(v)); });
  Prop<TFlatEdit>(r, "ColorFlat",
                  [](TFlatEdit& e, const TDesignValue& v) { e.SetColorFlat(DesignColor(v)); });
  // The handler parameter is called h because e already stands for the edit.
  EventProp<TFlatEdit, TNotifyEvent>(
      r, "OnEditWithoutKey", [](TFlatEdit& e, const TNotifyEvent& h) { e.OnEditWithoutKey = h; });
}

// Registered under TControl, which fits a button that does not take the focus: TabOrder and the
// key events are not offered for it. The names match those in TFlatSpeedButton::RegisterDesign,
// and the two lists should be kept in step.
void RegisterFlatSpeedButton(TDesignRegistry& r) {
  r.RegisterClass<TFlatSpeedButton, TControl>("TFlatSpeedButton");
  Prop<TFlatSpeedButton>(r, "ColorFocused", [](TFlatSpeedButton& b, const TDesignValue& v) {
    b.SetColorFocused(DesignColor(v));
  });
  Prop<TFlatSpeedButton>(r, "ColorBorder", [](TFlatSpeedButton& b, const TDesignValue& v) {
    b.SetColorBorder(DesignColor(v));
  });
  Prop<TFlatSpeedButton>(r, "ColorShadow", [](TFlatSpeedButton& b, const TDesignValue& v) {
    b.SetColorShadow(DesignColor(v));
  });
  Prop<TFlatSpeedButton>(r, "ColorHighLight", [](TFlatSpeedButton& b, const TDesignValue& v) {
    b.SetColorHighLight(DesignColor(v));
  });
  Prop<TFlatSpeedButton>(r, "ColorDown", [](TFlatSpeedButton& b, const TDesignValue& v) {
    b.SetColorDown(DesignColor(v));
  });
}

void RegisterDisplayMemo(TDesignRegistry& r) {
  r.RegisterClass<TJvDisplayMemo, TWinControl>("TJvDisplayMemo");
  // The same mapping as for the list box: the shared design names lead to the memo's own
  // enumerators, so bsSingle becomes bsMemoSingle.
  Prop<TJvDisplayMemo>(r, "BorderStyle", [](TJvDisplayMemo& m, const TDesignValue& v) {
    m.SetBorderStyle(
        DesignEnum<TMemoBorderStyle>(v, {{"bsNone", bsMemoNone}, {"bsSingle", bsMemoSingle}}));
  });
  Prop<TJvDisplayMemo>(r, "ScrollBars", [](TJvDisplayMemo& m, const TDesignValue& v) {
    m.SetScrollBars(DesignEnum<TScrollStyle>(v, {{"ssNone", ssNone},
                                                 {"ssVertical", ssVertical},
                                                 {"ssHorizontal", ssHorizontal},
                                                 {"ssBoth", ssBoth}}));
  });
  Prop<TJvDisplayMemo>(r, "WordWrap",
                       [](TJvDisplayMemo& m, const TDesignValue& v) { m.SetWordWrap(v.Bool()); });
  // Reads the value as a list of strings, one for each line, where Caption and Text read a single
  // string.
  Prop<TJvDisplayMemo>(r, "Lines",
                       [](TJvDisplayMemo& m, const TDesignValue& v) { m.SetLines(v.Strings()); });
}

}  // namespace

// Fills the registry with everything above. RegisterControl has to run first, because each later
// call names TComponent, TControl or TWinControl as its parent. The later calls do not name one
// another, so their own order is free, and a new class needs its function called here to be known
// to designs.
void RegisterStandardClasses(TDesignRegistry& registry) {
  // Bases before the classes below them.
  RegisterControl(registry);
  RegisterForm(registry);
  RegisterPanel(registry);
  RegisterLabel(registry);
  RegisterImage(registry);
  RegisterTimer(registry);
  RegisterListBox(registry);
  RegisterFlatEdit(registry);
  RegisterFlatSpeedButton(registry);
  RegisterDisplayMemo(registry);
}
