#pragma once

#include <string>
#include <vector>

#include "platform/ui/win_control.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TMemoBorderStyle { bsMemoNone, bsMemoSingle };

// A word-wrapping, read-only text pane that never shows a caret. With the focus, the paging and
// arrow keys scroll it; every other key and typed character is ignored, and the mouse cannot
// select text. Its text is set as a whole.
class TJvDisplayMemo : public TWinControl {
 public:
  explicit TJvDisplayMemo(TComponent* owner);

  const std::string& Text() const { return text_; }
  // Lines are separated by CR LF; a new text is shown from its top.
  void SetText(const std::string& text);
  void SetLines(const std::vector<std::string>& lines);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle scrollBars);
  TMemoBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TMemoBorderStyle style);
  // The first visible (wrapped) line.
  int TopLine() const { return topLine_; }
  int LineCount();

  bool AcceptsFocus() const override { return true; }
  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseWheel(int delta) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;

 private:
  std::string text_;
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = ssNone;
  TMemoBorderStyle borderStyle_ = bsMemoSingle;
  int topLine_ = 0;
};
