/*
 * Holds a container's children in one list whose order is also their stacking order: PlanPaint
 * walks it forwards and ControlAtPos backwards, so what is painted last is hit first. The focus
 * itself is kept by the form as its active control, and the methods here only check whether this
 * control may take it and then ask the form. Font changes and FacesReady are passed on to each
 * child.
 */
#include "platform/ui/win_control.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/ui/form.h"

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Children its owner has not destroyed yet must not point at a parent that is gone.
  while (!controls_.empty()) controls_.back()->SetParent(nullptr);
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TWinControl::SetTabOrder(int order) {
  tabOrder_ = order;
}

bool TWinControl::CanFocus() const {
  const TForm* form = Form();
  return form != nullptr && form->WindowShown() && FocusableOnForm();
}

bool TWinControl::FocusableOnForm() const {
  // The walk starts at the control itself, and one hidden or disabled ancestor is enough to
  // refuse.
  for (const TControl* c = this; c != nullptr; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

bool TWinControl::Focused() const {
  const TForm* form = Form();
  return form != nullptr && form->ActiveControl() == this;
}

bool TWinControl::ShowsFocus() const {
  return Focused() && Form()->Active();
}

void TWinControl::SetFocus() {
  if (!CanFocus()) {
    // A window not shown yet cannot take the focus, and that is still an error; but the control
    // becomes the form's active control and has the focus once the window shows, or nothing
    // would have it then and the keyboard would reach nothing.
    TForm* form = Form();
    if (form != nullptr && !form->WindowShown() && FocusableOnForm()) form->SetActiveControl(this);
    throw EInvalidOperation(Messages::CannotFocus());
  }
  // CanFocus has already established that there is a form.
  Form()->FocusControl(this);
}

TControl* TWinControl::ControlAtPos(int x, int y) const {
  // Windowed children get the first pass, so one of them wins even over a graphic child added
  // later.
  for (bool windowed : {true, false}) {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      TControl* c = *it;
      if (c->IsWindowed() == windowed && c->Visible() && c->BoundsRect().Contains(x, y)) return c;
    }
  }
  return nullptr;
}

void TWinControl::PlanPaint(const TRect& dirtyFormRect, std::vector<TPaintStep>& steps) const {
  for (bool windowed : {false, true}) {
    for (TControl* child : controls_) {
      if (child->IsWindowed() != windowed || !child->Visible()) continue;
      const TRect clip = child->VisibleFormRect().Intersect(dirtyFormRect);
      if (clip.IsEmpty()) continue;
      steps.push_back({child, clip});
      // A container comes before its own children, and they get its clip instead of the whole
      // dirty rectangle, so they cannot paint outside it.
      if (auto* container = dynamic_cast<TWinControl*>(child)) container->PlanPaint(clip, steps);
    }
  }
}

void TWinControl::CollectTabStops(std::vector<TWinControl*>& out) {
  std::vector<TWinControl*> children;
  for (TControl* c : controls_) {
    if (auto* w = dynamic_cast<TWinControl*>(c)) children.push_back(w);
  }
  // Stable, so children with equal tab orders keep the order they were added in: A 1, B 0, C 0
  // gives B, C, A.
  std::stable_sort(
      children.begin(), children.end(),
      [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TWinControl* w : children) {
    if (w->AcceptsFocus() && w->TabStop()) out.push_back(w);
    // Descends even when the container is no tab stop itself; its descendants follow it directly,
    // ahead of its next sibling.
    w->CollectTabStops(out);
  }
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::TextInput(const std::string& text) {
  // One byte is one character in cp1250. KeyPress gets the loop's copy, so a handler that changes
  // the key leaves the text as it was.
  for (char ch : text) KeyPress(ch);
}

void TWinControl::FacesReady() {
  for (TControl* child : controls_) child->FacesReady();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* child : controls_) child->ParentFontChanged();
}

TCanvas& TGraphicControl::Canvas() {
  TForm* form = Form();
  if (form == nullptr) {
    // Static because the canvas keeps the pointer after this call; without a form, drawing has no
    // pixels to reach.
    static const TSurface empty{};
    canvas_ = TCanvas(&empty);
  } else {
    // Built anew on each call, since the control's place and visible part may have changed; pen,
    // brush or font settings from an earlier call do not carry over.
    canvas_ = TCanvas(&form->BackBuffer().Surface(), FormOrigin(), VisibleFormRect());
  }
  canvas_.Font().Assign(Font());
  return canvas_;
}
