#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/accessibility/accessible.h"
#include "platform/core/geometry.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/ui/component.h"

class TDesignRegistry;

class TWinControl;
class TForm;

// A frame around a form, a list or a memo: none, or the single one each draws in its own way.
enum class TBorderStyle { None, Single };

// The base of everything on a form: a rectangle in its parent's client area that paints itself
// and reacts to the mouse.
class TControl : public TComponent, public TAccessible {
 public:
  // Its class and properties, as a form design names them.
  static void RegisterDesign(TDesignRegistry& r);
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  TRect ClientRect() const { return {0, 0, width_, height_}; }

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Visible itself and through every parent up to the form.
  bool Showing() const;

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor) { cursor_ = cursor; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TFont& Font() { return font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);

  // The form this control sits on, and its place there.
  TForm* Form() const;
  TPoint FormOrigin() const;
  // The part of the control that can show: its rectangle cut by every parent, in form
  // co-ordinates; empty while it or a parent is hidden.
  TRect VisibleFormRect() const;
  void Invalidate();

  // Painting: the canvas is offset to the control's origin and clipped.
  virtual void Paint(TCanvas& canvas);
  // It paints every pixel of its rectangle, whatever lies beneath: what it covers need not be
  // painted first.
  virtual bool Opaque() const { return false; }
  virtual bool IsWindowed() const { return false; }

  // Mouse input in client co-ordinates; the defaults raise the events.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseWheel(int) {}
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void Click();
  // The form was scaled by m / d: places, sizes and fonts are done; this is for what a control
  // draws at a scale of its own.
  virtual void ChangeScale(int, int) {}
  // Font faces were deferred and are ready now: what is measured from text is measured.
  virtual void FacesReady() {}

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnResize;

  void ParentFontChanged();

  // What a screen reader is told about the control (texts cp1250). A control that is not in
  // the accessible tree answers None, and its children take its place.
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::None; }
  // The AccessibleName property where the design sets one, else the caption.
  std::string AccessibleName() const override {
    return accessibleName_.empty() ? caption_ : accessibleName_;
  }
  void SetAccessibleName(const std::string& name) { accessibleName_ = name; }
  uint32_t AccessibleStates() const override;
  TRect AccessibleExtents() const override;
  std::vector<TAccessible*> AccessibleChildren() const override;
  TAccessible* AccessibleParent() const override;
  TAccessible* AccessibleWindow() const override;
  TRect AccessibleCharExtents(int offset) override;
  uint32_t AccessibleItemStates(int index) const override;
  TRect AccessibleItemExtents(int index) const override;
  int AccessibleItemAtPoint(TPoint screen) const override;
  // Character `offset`'s rectangle in client co-ordinates; empty where it has none.
  virtual TRect AccessibleCharRect(int) { return {}; }
  // Item `index`'s rectangle in client co-ordinates; empty while it is not on the screen.
  virtual TRect AccessibleItemRect(int) const { return {}; }
  // The item under a point of the client area, or -1.
  virtual int AccessibleItemAt(int, int) const { return -1; }
  virtual bool AccessibleItemEnabled(int) const { return true; }

 protected:
  virtual void FontChanged();
  virtual void Resize();
  virtual void VisibleChanged() {}

  // The common property setter: stores a new value and repaints; answers whether the value was
  // new, for a setter with more to do on a change.
  template <typename T>
  bool SetAndInvalidate(T& field, const std::type_identity_t<T>& value) {
    if (!StoreIfChanged(field, value)) return false;
    Invalidate();
    return true;
  }

 private:
  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
  TCursor cursor_ = crDefault;
  std::string caption_;
  std::string accessibleName_;
  TFont font_;
  bool parentFont_ = true;
  bool applyingParentFont_ = false;
};
