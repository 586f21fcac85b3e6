#pragma once

#include <string>

#include "platform/ui/timer.h"
#include "platform/ui/win_control.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A single-line edit that paints its own flat frame: the outer ring in ColorBorder, two rings and
// the field in ColorFocused while it has the focus or the mouse, else in ColorFlat. Its height
// follows its font.
class TFlatEdit : public TWinControl {
 public:
  explicit TFlatEdit(TComponent* owner);

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase charCase);
  TColor ColorFocused() const { return colorFocused_; }
  void SetColorFocused(TColor c);
  TColor ColorBorder() const { return colorBorder_; }
  void SetColorBorder(TColor c);
  TColor ColorFlat() const { return colorFlat_; }
  void SetColorFlat(TColor c);
  int SelStart() const { return caret_; }
  int SelLength() const;
  void SelectAll();
  void PasteFromClipboard();
  // The colour the field is filled with now.
  TColor FillColor() const;

  bool AcceptsFocus() const override { return true; }
  void Loaded() override;
  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoEnter() override;
  void DoExit() override;

 protected:
  void FontChanged() override;

 private:
  void AdjustHeight();
  std::string Cased(const std::string& text) const;
  void Insert(const std::string& text);
  void MoveCaret(int position, bool extend);
  void DeleteSelection();
  int PositionAt(int x);
  void RestartBlink();

  std::string text_;
  TEditCharCase charCase_ = ecNormal;
  TColor colorFocused_ = clWhite;
  TColor colorBorder_ = 0x008396A0;
  TColor colorFlat_ = clWhite;
  int caret_ = 0;
  int anchor_ = 0;
  int scroll_ = 0;
  bool hovered_ = false;
  bool caretVisible_ = false;
  bool selectingWithMouse_ = false;
  TTimer blink_;
};
