/*
 * Holds the state that a rectangle on a form shares with its derived controls and turns changes of
 * it into repaints. Setters that alter the look end in Invalidate, which notifies the
 * accessibility layer and hands the form the part of the control that can show. Place, visibility
 * and the owning form are worked out on demand by walking the parent chain, so moving a parent
 * leaves nothing to update in its children. The accessibility answers are computed from the same
 * state, and design properties registered at the end go through the same setters as program code.
 */
#include "platform/ui/control.h"

#include <algorithm>
#include <climits>
#include <map>

#include "platform/core/exceptions.h"
#include "platform/ui/accessible_tree.h"
#include "platform/ui/application.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"
#include "platform/ui/form.h"
#include "platform/ui/win_control.h"

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // From here on a change the font reports lands in FontChanged, which also decides whether the
  // control still follows its parent's font. Capturing `this` holds because the font is a member
  // and components cannot be copied.
  font_.OnChange = [this] { FontChanged(); };
}

// The form is found through the parent chain, so it is told to let go before the parent link is
// undone. When a form itself is destroyed, its TForm part is already gone by now, the cast in
// Form() fails and this step is skipped.
TControl::~TControl() {
  Application.Accessibility().Gone(this);
  if (TForm* form = Form(); form != nullptr && form != this)
    form->LetGo(this, TForm::TLetGo::Destroyed);
  if (parent_ != nullptr) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent_ != nullptr) {
    // The old place must be invalidated while the control still hangs in the old chain; after the
    // removal its form could no longer be found from here.
    Invalidate();
    parent_->RemoveControl(this);
  }
  // ParentFontChanged and Invalidate both work through parent_, so it is stored first. A null
  // parent just detaches the control.
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->InsertControl(this);
    ParentFontChanged();
    Invalidate();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  // Invalidated once with the old rectangle and once with the new: a control 10 wide moved from 0
  // to 50 must repaint 0 to 10, where it was, as well as 50 to 60.
  Invalidate();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
  // A mere move raises no Resize. While a design loads, Width and Height arrive as separate calls,
  // so the half-set size is not announced either.
  if (resized && !Loading()) Resize();
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  // Invalidate finds an empty rectangle for a hidden control, so hiding must call it before the
  // flag changes and showing after it.
  if (!visible) Invalidate();
  visible_ = visible;
  if (visible) Invalidate();
  if (!visible) {
    if (TForm* form = Form(); form != nullptr && form != this)
      form->LetGo(this, TForm::TLetGo::Hidden);
  }
  VisibleChanged();
}

void TControl::SetEnabled(bool enabled) {
  SetAndInvalidate(enabled_, enabled);
}

// The walk includes the topmost control, so a hidden form makes everything on it not showing. A
// control without a parent is judged by its own flag alone.
bool TControl::Showing() const {
  for (const TControl* c = this; c != nullptr; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void TControl::SetColor(TColor color) {
  SetAndInvalidate(color_, color);
}

void TControl::SetCaption(const std::string& caption) {
  SetAndInvalidate(caption_, caption);
}

// Switching on copies the parent's font at once; switching off leaves the font as it is and only
// stops it from following.
void TControl::SetParentFont(bool parentFont) {
  if (StoreIfChanged(parentFont_, parentFont) && parentFont_) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || parent_ == nullptr) return;
  // Assign can call back into FontChanged, which would take the copy for a font of the control's
  // own and clear parentFont_. The flag marks the change as coming from the parent.
  applyingParentFont_ = true;
  font_.Assign(parent_->Font());
  applyingParentFont_ = false;
}

void TControl::FontChanged() {
  // A font set on the control itself stops following the parent's.
  if (!applyingParentFont_) parentFont_ = false;
  Invalidate();
}

// Null when the top of the chain is not a form, as for a control not yet placed; callers have to
// check.
TForm* TControl::Form() const {
  const TControl* c = this;
  while (c->parent_ != nullptr) c = c->parent_;
  return const_cast<TForm*>(dynamic_cast<const TForm*>(c));
}

// The loop stops before the topmost control, whose own Left and Top are not a place within the
// form. A button at (5, 5) in a panel at (20, 30) gives (25, 35); the form itself gives (0, 0).
TPoint TControl::FormOrigin() const {
  TPoint origin;
  for (const TControl* c = this; c->parent_ != nullptr; c = c->parent_) {
    origin.X += c->left_;
    origin.Y += c->top_;
  }
  return origin;
}

TRect TControl::VisibleFormRect() const {
  if (!Showing()) return {};
  const TPoint origin = FormOrigin();
  TRect rect = Bounds(origin.X, origin.Y, width_, height_);
  // Each ancestor cuts the rectangle, the form included. A control 50 wide at 90 in a parent 100
  // wide keeps only 90 to 100, and one scrolled wholly outside ends up empty.
  for (const TControl* p = parent_; p != nullptr; p = p->parent_) {
    const TPoint o = p->FormOrigin();
    rect = rect.Intersect(Bounds(o.X, o.Y, p->width_, p->height_));
  }
  return rect;
}

void TControl::Invalidate() {
  // Reported before the form is looked up, so a control without a form is reported as well.
  Application.Accessibility().Touched(*this);
  TForm* form = Form();
  if (form == nullptr) return;
  if (form == this) {
    form->InvalidateRect(ClientRect());
  } else {
    const TRect rect = VisibleFormRect();
    if (!rect.IsEmpty()) form->InvalidateRect(rect);
  }
}

void TControl::Paint(TCanvas&) {}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

std::vector<TAccessible*> TControl::AccessibleChildren() const {
  const std::vector<TControl*> controls = AccessibleControls(*this);
  // Building from the range converts each TControl pointer to its TAccessible base, which a plain
  // copy of the vector could not do.
  return {controls.begin(), controls.end()};
}

// The nearest ancestor in the tree.
TAccessible* TControl::AccessibleParent() const {
  for (TControl* p = parent_; p != nullptr; p = p->parent_) {
    if (p->AccessibleRole() != TAccessibleRole::None) return p;
  }
  return nullptr;
}

TAccessible* TControl::AccessibleWindow() const {
  return Form();
}

uint32_t TControl::AccessibleStates() const {
  uint32_t states = 0;
  const TForm* form = Form();
  // Showing asks more than visible: every parent visible, and the form's window existing, shown
  // and not minimized. asVisible below reflects the control's own flag alone.
  const bool windowShown = form != nullptr && form->WindowShown() && form->Window() != nullptr &&
                           !form->Window()->Minimized();
  if (enabled_) states |= asEnabled;
  if (visible_) states |= asVisible;
  if (Showing() && windowShown) states |= asShowing;
  if (const auto* win = dynamic_cast<const TWinControl*>(this)) {
    if (win->AcceptsFocus()) states |= asFocusable;
    // An open menu has the keyboard: the control under it has the focus back once it closes.
    if (win->Focused() && form != nullptr && form->Active() && form->PopupMenu() == nullptr)
      states |= asFocused;
  }
  switch (AccessibleRole()) {
    case TAccessibleRole::Frame:
      if (form != nullptr && form->Active()) states |= asActive;
      break;
    case TAccessibleRole::Entry:
      states |= asEditable | asSingleLine;
      break;
    case TAccessibleRole::Text:
      states |= asReadOnly | asMultiLine;
      break;
    case TAccessibleRole::List:
      states |= asManagesDescendants;
      break;
    case TAccessibleRole::PopupMenu:
      // Open with no command chosen yet, the menu itself has the keyboard.
      if (Showing() && AccessibleSelectedItem() < 0 && form != nullptr && form->Active())
        states |= asFocusable | asFocused;
      break;
    default:
      break;
  }
  return states;
}

uint32_t TControl::AccessibleItemStates(int index) const {
  uint32_t states = asSelectable;
  if (AccessibleItemEnabled(index)) states |= asEnabled;
  if (AccessibleSelectedItem() == index) states |= asSelected;
  // A menu's chosen command has the keyboard.
  if (AccessibleRole() == TAccessibleRole::PopupMenu && AccessibleSelectedItem() == index &&
      Form() != nullptr && Form()->Active()) {
    states |= asFocusable | asFocused;
  }
  // Only the rows on the screen are visible: a screen reader that trusts this (for a hit test,
  // for flat review) must not take the thousands scrolled away for what the user sees.
  if (!AccessibleItemRect(index).IsEmpty()) {
    states |= asVisible;
    if (AccessibleStates() & asShowing) states |= asShowing;
  }
  return states;
}

// Screen co-ordinates once the form has a window; before that they stay relative to the form.
TRect TControl::AccessibleExtents() const {
  const TForm* form = Form();
  TPoint origin = FormOrigin();
  if (form != nullptr && form->Window() != nullptr) {
    const TPoint window = form->Window()->Position();
    origin.X += window.X;
    origin.Y += window.Y;
  }
  return Bounds(origin.X, origin.Y, width_, height_);
}

TRect TControl::AccessibleItemExtents(int index) const {
  const TRect r = AccessibleItemRect(index);
  // An empty rectangle means the item is not on the screen, and it must stay plainly empty rather
  // than be shifted to a place. Otherwise an item at (0, 16) in a control at (100, 200) is
  // reported at (100, 216).
  if (r.IsEmpty()) return {};
  const TRect control = AccessibleExtents();
  return r.Offset(control.Left, control.Top);
}

TRect TControl::AccessibleCharExtents(int offset) {
  const TRect r = AccessibleCharRect(offset);
  if (r.IsEmpty()) return {};
  const TRect origin = AccessibleExtents();
  return r.Offset(origin.Left, origin.Top);
}

// A point a client sent may be anywhere at all: the distance from the control stops at the
// ends of the range instead of wrapping, so a point far off stays far off.
int TControl::AccessibleItemAtPoint(TPoint screen) const {
  const TRect r = AccessibleExtents();
  // For INT_MIN and an origin of 10 the difference does not fit an int; it is taken in 64 bits and
  // then held at INT_MIN.
  auto from = [](int value, int origin) {
    return static_cast<int>(
        std::clamp<long long>(static_cast<long long>(value) - origin, INT_MIN, INT_MAX));
  };
  return AccessibleItemAt(from(screen.X, r.Left), from(screen.Y, r.Top));
}

namespace {

int Charset(const TDesignValue& v) {
  // A number is passed on as it stands, without a check against the two names.
  if (v.kind == TDesignValue::Integer) return v.Int();
  return DesignEnum<int>(
      v, {{"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET}});
}

TFontStyles FontStyles(const TDesignValue& v) {
  static const std::map<std::string, unsigned> styles = {{"fsBold", fsBold},
                                                         {"fsItalic", fsItalic},
                                                         {"fsUnderline", fsUnderline},
                                                         {"fsStrikeOut", fsStrikeOut}};
  if (v.kind != TDesignValue::List) throw EDesignError("a list of styles is expected");
  TFontStyles result = 0;
  // Styles are bits, so [fsBold, fsItalic] sets both, a repeated name changes nothing and an empty
  // list clears them all.
  for (const auto& item : v.items) result |= DesignEnum<unsigned>(item, styles);
  return result;
}

}  // namespace

void TControl::RegisterDesign(TDesignRegistry& r) {
  // Bases come before the classes that derive from them, and classes before their properties,
  // because the registry throws for a type it does not know yet.
  r.RegisterBase<TComponent, void>("TComponent");
  r.RegisterBase<TControl, TComponent>("TControl");
  r.RegisterBase<TWinControl, TControl>("TWinControl");
  r.RegisterProperty<TControl>("Left",
                               [](TControl& c, const TDesignValue& v) { c.SetLeft(v.Int()); });
  r.RegisterProperty<TControl>("Top",
                               [](TControl& c, const TDesignValue& v) { c.SetTop(v.Int()); });
  r.RegisterProperty<TControl>("Width",
                               [](TControl& c, const TDesignValue& v) { c.SetWidth(v.Int()); });
  r.RegisterProperty<TControl>("Height",
                               [](TControl& c, const TDesignValue& v) { c.SetHeight(v.Int()); });
  r.RegisterProperty<TControl>("Visible",
                               [](TControl& c, const TDesignValue& v) { c.SetVisible(v.Bool()); });
  r.RegisterProperty<TControl>("Enabled",
                               [](TControl& c, const TDesignValue& v) { c.SetEnabled(v.Bool()); });
  r.RegisterProperty<TControl>(
      "Color", [](TControl& c, const TDesignValue& v) { c.SetColor(DesignColor(v)); });
  // The design's lexer has already turned strings from UTF-8 into cp1250, the encoding that
  // captions and accessible names use.
  r.RegisterProperty<TControl>("Caption",
                               [](TControl& c, const TDesignValue& v) { c.SetCaption(v.Str()); });
  r.RegisterProperty<TControl>(
      "AccessibleName", [](TControl& c, const TDesignValue& v) { c.SetAccessibleName(v.Str()); });
  r.RegisterProperty<TControl>("Cursor", [](TControl& c, const TDesignValue& v) {
    c.SetCursor(DesignEnum<TCursor>(v, {{"crDefault", crDefault},
                                        {"crArrow", crArrow},
                                        {"crHandPoint", crHandPoint},
                                        {"crIBeam", crIBeam}}));
  });
  // Order in the design matters: a Font property that changes the font switches ParentFont off,
  // and a later ParentFont = true copies the parent's whole font over it.
  r.RegisterProperty<TControl>(
      "ParentFont", [](TControl& c, const TDesignValue& v) { c.SetParentFont(v.Bool()); });
  r.RegisterProperty<TControl>(
      "Font.Name", [](TControl& c, const TDesignValue& v) { c.Font().SetName(v.Str()); });
  r.RegisterProperty<TControl>(
      "Font.Height", [](TControl& c, const TDesignValue& v) { c.Font().SetHeight(v.Int()); });
  r.RegisterProperty<TControl>(
      "Font.Charset", [](TControl& c, const TDesignValue& v) { c.Font().SetCharset(Charset(v)); });
  r.RegisterProperty<TControl>(
      "Font.Color", [](TControl& c, const TDesignValue& v) { c.Font().SetColor(DesignColor(v)); });
  r.RegisterProperty<TControl>(
      "Font.Style", [](TControl& c, const TDesignValue& v) { c.Font().SetStyle(FontStyles(v)); });
  r.RegisterEvent<TControl, TNotifyEvent>(
      "OnClick", [](TControl& c, const TNotifyEvent& e) { c.OnClick = e; });
  r.RegisterEvent<TControl, TMouseEvent>(
      "OnMouseDown", [](TControl& c, const TMouseEvent& e) { c.OnMouseDown = e; });
  r.RegisterEvent<TControl, TMouseEvent>(
      "OnMouseUp", [](TControl& c, const TMouseEvent& e) { c.OnMouseUp = e; });
  r.RegisterEvent<TControl, TMouseMoveEvent>(
      "OnMouseMove", [](TControl& c, const TMouseMoveEvent& e) { c.OnMouseMove = e; });

  // Registered on TWinControl, so a design that gives TabOrder to a control not derived from it is
  // rejected as having an unknown property.
  r.RegisterProperty<TWinControl>(
      "TabOrder", [](TWinControl& c, const TDesignValue& v) { c.SetTabOrder(v.Int()); });
  r.RegisterProperty<TWinControl>(
      "TabStop", [](TWinControl& c, const TDesignValue& v) { c.SetTabStop(v.Bool()); });
  r.RegisterEvent<TWinControl, TKeyEvent>(
      "OnKeyDown", [](TWinControl& c, const TKeyEvent& e) { c.OnKeyDown = e; });
  r.RegisterEvent<TWinControl, TKeyEvent>(
      "OnKeyUp", [](TWinControl& c, const TKeyEvent& e) { c.OnKeyUp = e; });
}
