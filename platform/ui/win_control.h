#pragma once

#include <vector>

#include "platform/ui/control.h"

// A control that can hold children and the keyboard focus.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  bool IsWindowed() const override { return true; }
  const std::vector<TControl*>& Controls() const { return controls_; }
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop) { tabStop_ = tabStop; }
  // Only controls that take typing or selection ask for the focus.
  virtual bool AcceptsFocus() const { return false; }
  bool CanFocus() const;
  bool Focused() const;
  // "Cannot focus a disabled or invisible window" when the control or its form cannot take it.
  virtual void SetFocus();
  bool AccessibleCanFocus() const override { return CanFocus(); }
  // Asked on a later turn than the reader asked: the control may have become unfocusable.
  void AccessibleFocus() override {
    if (CanFocus()) SetFocus();
  }
  // Visible and enabled, itself and every parent up to the form.
  bool FocusableOnForm() const;
  // Focused in the active window: only then does the focus show (a caret, a focused look).
  bool ShowsFocus() const;
  // The window was activated or deactivated while this control held its focus.
  virtual void WindowActivationChanged() {}

  // The child under a point of the client area: windowed children above graphic ones, later
  // ones above earlier ones.
  TControl* ControlAtPos(int x, int y) const;
  // One control to paint, clipped to a rectangle of the form.
  struct TPaintStep {
    TControl* control;
    TRect clip;
  };
  // The children to paint within a rectangle of the form, over what this control painted, in
  // the order they are painted.
  void PlanPaint(const TRect& dirtyFormRect, std::vector<TPaintStep>& steps) const;
  // Tab order among the focusable descendants.
  void CollectTabStops(std::vector<TWinControl*>& out);

  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  virtual void KeyPress(char& key);
  // Text typed or pasted, already cp1250.
  virtual void TextInput(const std::string& text);
  virtual void DoEnter() {}
  virtual void DoExit() {}
  void FacesReady() override;

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

 protected:
  void FontChanged() override;

 private:
  std::vector<TControl*> controls_;
  int tabOrder_ = 0;
  bool tabStop_ = true;
};

class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
  // The canvas onto the control's area of the window, for painting outside a paint pass.
  TCanvas& Canvas();

 private:
  TCanvas canvas_{nullptr};
};

class TCustomControl : public TWinControl {
 public:
  using TWinControl::TWinControl;
};
