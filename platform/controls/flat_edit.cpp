#include "platform/controls/flat_edit.h"

#include <algorithm>

#include "platform/core/cp1250.h"
#include "platform/graphics/font_engine.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace {
constexpr int kFrame = 3;
constexpr int kTextMargin = 1;
constexpr uint32_t kCaretBlinkMs = 530;

}  // namespace

TFlatEdit::TFlatEdit(TComponent* owner) : TWinControl(owner), blink_(nullptr) {
  SetBounds(0, 0, 121, 19);
  SetColor(clWindow);
  blink_.SetEnabled(false);
  blink_.SetInterval(kCaretBlinkMs);
  blink_.SetOnTimer([this](TObject*) {
    caretVisible_ = !caretVisible_;
    Invalidate();
  });
}

void TFlatEdit::SetText(const std::string& text) {
  const std::string cased = Cased(text);
  if (cased == text_) return;
  text_ = cased;
  caret_ = anchor_ = std::min<int>(caret_, static_cast<int>(text_.size()));
  Invalidate();
}

void TFlatEdit::SetCharCase(TEditCharCase charCase) {
  if (charCase_ == charCase) return;
  charCase_ = charCase;
  text_ = Cased(text_);
  Invalidate();
}

void TFlatEdit::SetColorFocused(TColor c) {
  if (colorFocused_ == c) return;
  colorFocused_ = c;
  Invalidate();
}

void TFlatEdit::SetColorBorder(TColor c) {
  if (colorBorder_ == c) return;
  colorBorder_ = c;
  Invalidate();
}

void TFlatEdit::SetColorFlat(TColor c) {
  if (colorFlat_ == c) return;
  colorFlat_ = c;
  Invalidate();
}

std::string TFlatEdit::Cased(const std::string& text) const {
  if (charCase_ == ecUpperCase) return AnsiUpperCase(text);
  if (charCase_ == ecLowerCase) return AnsiLowerCase(text);
  return text;
}

TColor TFlatEdit::FillColor() const {
  return Focused() || hovered_ ? colorFocused_ : colorFlat_;
}

int TFlatEdit::SelLength() const {
  return std::abs(caret_ - anchor_);
}

void TFlatEdit::SelectAll() {
  anchor_ = 0;
  caret_ = static_cast<int>(text_.size());
  Invalidate();
}

void TFlatEdit::Loaded() {
  TWinControl::Loaded();
  AdjustHeight();
}

void TFlatEdit::FontChanged() {
  TWinControl::FontChanged();
  AdjustHeight();
}

void TFlatEdit::AdjustHeight() {
  if (Loading()) return;
  SetHeight(TFontFace::For(Font()).CellHeight() + 2 * kFrame);
}

void TFlatEdit::DoEnter() {
  SelectAll();
  RestartBlink();
}

void TFlatEdit::DoExit() {
  blink_.SetEnabled(false);
  caretVisible_ = false;
  anchor_ = caret_;
  Invalidate();
}

void TFlatEdit::RestartBlink() {
  caretVisible_ = true;
  blink_.SetEnabled(false);
  if (Focused()) blink_.SetEnabled(true);
  Invalidate();
}

void TFlatEdit::MouseEnter() {
  const TForm* form = Form();
  if (form == nullptr || !form->Active()) return;
  // While another flat edit holds the focus only that one is lit.
  if (dynamic_cast<const TFlatEdit*>(form->ActiveControl()) != nullptr) return;
  hovered_ = true;
  Invalidate();
}

void TFlatEdit::MouseLeave() {
  if (!hovered_) return;
  hovered_ = false;
  Invalidate();
}

int TFlatEdit::PositionAt(int x) {
  TFontFace& face = TFontFace::For(Font());
  const int target = x - kFrame - kTextMargin + scroll_;
  int pos = 0;
  int width = 0;
  for (char ch : text_) {
    const int advance = face.Glyph(static_cast<unsigned char>(ch)).advance;
    if (width + advance / 2 > target) break;
    width += advance;
    ++pos;
  }
  return pos;
}

void TFlatEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (!Focused() && CanFocus()) SetFocus();
    MoveCaret(PositionAt(x), (shift & ssShift) != 0);
    selectingWithMouse_ = true;
  }
  TWinControl::MouseDown(button, shift, x, y);
}

void TFlatEdit::MouseMove(TShiftState shift, int x, int y) {
  if ((shift & ssLeft) && selectingWithMouse_ && Focused()) MoveCaret(PositionAt(x), true);
  if (!(shift & ssLeft)) selectingWithMouse_ = false;
  TWinControl::MouseMove(shift, x, y);
}

void TFlatEdit::MoveCaret(int position, bool extend) {
  caret_ = std::clamp(position, 0, static_cast<int>(text_.size()));
  if (!extend) anchor_ = caret_;
  RestartBlink();
}

void TFlatEdit::DeleteSelection() {
  const int from = std::min(caret_, anchor_);
  text_.erase(static_cast<size_t>(from), static_cast<size_t>(SelLength()));
  caret_ = anchor_ = from;
}

void TFlatEdit::Insert(const std::string& text) {
  DeleteSelection();
  const std::string cased = Cased(text);
  text_.insert(static_cast<size_t>(caret_), cased);
  caret_ += static_cast<int>(cased.size());
  anchor_ = caret_;
  RestartBlink();
}

void TFlatEdit::PasteFromClipboard() {
  if (!Application.HasBackend()) return;
  std::string text = Application.Backend().ClipboardText();
  // One line only: the paste stops at the first line break.
  text = text.substr(0, text.find_first_of("\r\n"));
  text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
  if (!text.empty()) Insert(text);
}

void TFlatEdit::KeyDown(uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  const bool extend = (shift & ssShift) != 0;
  const int length = static_cast<int>(text_.size());
  switch (key) {
    case VK::Left:
      MoveCaret(caret_ - 1, extend);
      break;
    case VK::Right:
      MoveCaret(caret_ + 1, extend);
      break;
    case VK::Home:
      MoveCaret(0, extend);
      break;
    case VK::End:
      MoveCaret(length, extend);
      break;
    case VK::Delete:
      if (SelLength() == 0 && caret_ < length) anchor_ = caret_ + 1;
      DeleteSelection();
      RestartBlink();
      break;
    case VK::Back:
      if (SelLength() == 0 && caret_ > 0) anchor_ = caret_ - 1;
      DeleteSelection();
      RestartBlink();
      break;
    case 'A':
      if (shift & ssCtrl) SelectAll();
      break;
    case 'V':
      if (shift & ssCtrl) PasteFromClipboard();
      break;
    case VK::Insert:
      if (shift & ssShift) PasteFromClipboard();
      break;
    default:
      break;
  }
}

void TFlatEdit::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  if (static_cast<unsigned char>(key) >= 0x20 && key != 0x7F) Insert(std::string(1, key));
}

void TFlatEdit::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  const TColor fill = FillColor();
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = fill;
  canvas.FillRect(r);
  canvas.Brush().Color = colorBorder_;
  canvas.FrameRect(r);
  canvas.Font().Assign(Font());
  TFontFace& face = TFontFace::For(Font());
  const int areaWidth = std::max(0, r.Width() - 2 * kFrame - 2 * kTextMargin);
  // Keep the caret inside the field: scroll the text sideways just enough.
  const int caretX = face.TextWidth(std::string_view(text_).substr(0, static_cast<size_t>(caret_)));
  if (caretX - scroll_ > areaWidth) scroll_ = caretX - areaWidth;
  if (caretX < scroll_) scroll_ = caretX;
  if (face.TextWidth(text_) - scroll_ < areaWidth)
    scroll_ = std::max(0, face.TextWidth(text_) - areaWidth);
  const TRect textArea{kFrame, kFrame, r.Right - kFrame, r.Bottom - kFrame};
  TCanvas text = canvas.Clipped(textArea);
  text.Font().Assign(Font());
  const int x0 = kFrame + kTextMargin - scroll_;
  const int y0 = kFrame + (textArea.Height() - face.CellHeight()) / 2;
  const int selFrom = std::min(caret_, anchor_);
  const int selTo = std::max(caret_, anchor_);
  int x = x0;
  for (int i = 0; i < static_cast<int>(text_.size()); ++i) {
    const std::string_view ch(&text_[static_cast<size_t>(i)], 1);
    const int advance =
        face.Glyph(static_cast<unsigned char>(text_[static_cast<size_t>(i)])).advance;
    const bool selected = Focused() && i >= selFrom && i < selTo;
    if (x + advance > textArea.Left && x < textArea.Right) {
      text.Brush().Color = clHighlight;
      text.Font().SetColor(selected ? clHighlightText : Font().Color());
      if (selected) text.FillRect({x, y0, x + advance, y0 + face.CellHeight()});
      text.Brush().Style = bsClear;
      text.TextOut(x, y0, ch);
      text.Brush().Style = bsSolid;
    }
    x += advance;
  }
  if (Focused() && caretVisible_ && SelLength() == 0) {
    const int cx = x0 + caretX;
    if (cx >= textArea.Left && cx < textArea.Right) {
      text.Brush().Color = Font().Color();
      text.FillRect({cx, y0, cx + 1, y0 + face.CellHeight()});
    }
  }
}
