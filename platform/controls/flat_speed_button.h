#pragma once

#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/win_control.h"

// A flat button drawn on its parent's surface through an off-screen bitmap: a one-pixel frame
// and a fill whose colours tell normal, mouse over and pressed apart. It never takes the focus;
// it clicks when the left button pressed on it is released over it.
class TDesignRegistry;

class TFlatSpeedButton : public TGraphicControl {
 public:
  // Its class and properties, as a form design names them.
  static void RegisterDesign(TDesignRegistry& r);
  explicit TFlatSpeedButton(TComponent* owner);
  ~TFlatSpeedButton() override;

  TColor ColorFocused() const { return colorFocused_; }
  void SetColorFocused(TColor c) { SetAndInvalidate(colorFocused_, c); }
  TColor ColorDown() const { return colorDown_; }
  void SetColorDown(TColor c) { SetAndInvalidate(colorDown_, c); }
  TColor ColorBorder() const { return colorBorder_; }
  void SetColorBorder(TColor c) { SetAndInvalidate(colorBorder_, c); }
  TColor ColorShadow() const { return colorShadow_; }
  void SetColorShadow(TColor c) { SetAndInvalidate(colorShadow_, c); }
  TColor ColorHighLight() const { return colorHighLight_; }
  void SetColorHighLight(TColor c) { SetAndInvalidate(colorHighLight_, c); }

  bool MouseInControl() const { return mouseInControl_; }
  bool Pressed() const { return pressed_ && pointerInside_; }

  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::PushButton; }
  bool AccessibleAction() override;
  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseEnter() override;

  // The shared hover check: ends the hover of a button the pointer has left.
  static void CheckHover();

 protected:
  void VisibleChanged() override;

 private:
  void SetHover(bool hover);

  TColor colorFocused_ = clWhite;
  TColor colorDown_{0xC5D6D9};
  TColor colorBorder_ = clGray;
  TColor colorShadow_ = clGray;
  TColor colorHighLight_ = clWhite;
  bool mouseInControl_ = false;
  bool pressed_ = false;
  bool pointerInside_ = false;
  TBitmap buffer_;
  TCanvas bufferCanvas_{buffer_};
};
