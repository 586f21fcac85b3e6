#include "platform/ui/control.h"

#include "platform/ui/form.h"
#include "platform/ui/win_control.h"

TControl::TControl(TComponent* owner) : TComponent(owner) {
  font_.OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
  NotifyAccessibleDestroyed(this);
  if (TForm* form = Form(); form != nullptr && form != this) form->ReleaseControl(this);
  if (parent_ != nullptr) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent_ != nullptr) {
    Invalidate();
    parent_->RemoveControl(this);
  }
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
  Invalidate();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
  if (resized && !Loading()) Resize();
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  if (!visible) Invalidate();
  visible_ = visible;
  if (visible) Invalidate();
  if (!visible) {
    if (TForm* form = Form(); form != nullptr && form != this) form->ControlHidden(this);
  }
  VisibleChanged();
}

void TControl::SetEnabled(bool enabled) {
  SetAndInvalidate(enabled_, enabled);
}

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

void TControl::SetParentFont(bool parentFont) {
  if (StoreIfChanged(parentFont_, parentFont) && parentFont_) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || parent_ == nullptr) return;
  applyingParentFont_ = true;
  font_.Assign(parent_->Font());
  applyingParentFont_ = false;
}

void TControl::FontChanged() {
  // A font set on the control itself stops following the parent's.
  if (!applyingParentFont_) parentFont_ = false;
  Invalidate();
}

TForm* TControl::Form() const {
  const TControl* c = this;
  while (c->parent_ != nullptr) c = c->parent_;
  return const_cast<TForm*>(dynamic_cast<const TForm*>(c));
}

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
  for (const TControl* p = parent_; p != nullptr; p = p->parent_) {
    const TPoint o = p->FormOrigin();
    rect = rect.Intersect(Bounds(o.X, o.Y, p->width_, p->height_));
  }
  return rect;
}

void TControl::Invalidate() {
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
