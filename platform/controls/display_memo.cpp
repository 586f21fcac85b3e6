#include "platform/controls/display_memo.h"

TJvDisplayMemo::TJvDisplayMemo(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 185, 89);
  SetColor(clWindow);
}

void TJvDisplayMemo::SetText(const std::string& text) {
  if (text_ == text) return;
  text_ = text;
  topLine_ = 0;
  Invalidate();
}

void TJvDisplayMemo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

void TJvDisplayMemo::SetWordWrap(bool wordWrap) {
  if (wordWrap_ == wordWrap) return;
  wordWrap_ = wordWrap;
  Invalidate();
}

void TJvDisplayMemo::SetScrollBars(TScrollStyle scrollBars) {
  if (scrollBars_ == scrollBars) return;
  scrollBars_ = scrollBars;
  Invalidate();
}

void TJvDisplayMemo::SetBorderStyle(TMemoBorderStyle style) {
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  Invalidate();
}

int TJvDisplayMemo::LineCount() { return 0; }

void TJvDisplayMemo::Paint(TCanvas& canvas) {
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = Color();
  canvas.FillRect(ClientRect());
  canvas.Font().Assign(Font());
  canvas.Brush().Style = bsClear;
  int y = 0;
  size_t pos = 0;
  while (pos <= text_.size()) {
    const size_t end = text_.find("\r\n", pos);
    canvas.TextOut(1, y, std::string_view(text_).substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    y += canvas.TextHeight("Wy");
    if (end == std::string::npos) break;
    pos = end + 2;
  }
}

void TJvDisplayMemo::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && !Focused() && CanFocus()) SetFocus();
  TWinControl::MouseDown(button, shift, x, y);
}

void TJvDisplayMemo::MouseMove(TShiftState shift, int x, int y) { TWinControl::MouseMove(shift, x, y); }

void TJvDisplayMemo::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TWinControl::MouseUp(button, shift, x, y);
}

void TJvDisplayMemo::MouseWheel(int) {}

void TJvDisplayMemo::KeyDown(uint16_t& key, TShiftState shift) { TWinControl::KeyDown(key, shift); }

void TJvDisplayMemo::KeyUp(uint16_t& key, TShiftState shift) { TWinControl::KeyUp(key, shift); }

void TJvDisplayMemo::KeyPress(char&) {}
