/*
 * Lays out and draws a one-button error window straight onto a bitmap, with none of the control
 * classes. The constructor wraps and measures the text, sizes the buffer from it, creates the
 * window and shows the first picture. From then on each event goes through HandleEvent, which
 * updates pressed_ and done_ and redraws while the box is open. Measuring and painting share Lines
 * and DialogFont, so the text painted is the text the box was sized for.
 */
#include "platform/ui/message_box.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/core/cp1250.h"
#include "platform/graphics/font_engine.h"
#include "platform/ui/word_wrap.h"

namespace {
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMaxTextWidth = 420;
constexpr int kLeastTextWidth = 40;
// Room left for the frame and caption a window manager adds.
constexpr int kTitleBarAllowance = 40;

TFont DialogFont() {
  TFont font;
  font.SetName("MS Sans Serif");
  font.SetHeight(-11);
  font.SetColor(clBtnText);
  return font;
}

// A message taller than the screen is cut, its last shown line ending in an ellipsis.
void FitLines(std::vector<std::string>& lines, size_t maxLines) {
  // At least one line stays even when maxLines is 0. The dots are added after wrapping, so the
  // last line may pass the wrap width; the constructor measures the lines after this cut, so the
  // box still has room for it.
  if (lines.size() <= maxLines) return;
  lines.resize(std::max<size_t>(maxLines, 1));
  lines.back() += "...";
}

void DrawStopIcon(TCanvas& canvas, int left, int top) {
  const int r = kIconSize / 2;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      // Doubled coordinates put the centre between the two middle pixels: x = 0 gives -31 and x =
      // 31 gives 31, so the disc comes out symmetric. That is why both radii below are squared
      // with a factor of 4.
      const int dx = 2 * x + 1 - kIconSize;
      const int dy = 2 * y + 1 - kIconSize;
      const int d2 = dx * dx + dy * dy;
      if (d2 <= 4 * r * r)
        canvas.SetPixel(left + x, top + y,
                        d2 > 4 * (r - 1) * (r - 1) ? TColor{0x0000A0} : TColor{0x1C1CE8});
    }
  }
  canvas.Pen().Color = clWhite;
  // Three strokes side by side thicken each arm of the cross.
  for (int w = -1; w <= 1; ++w) {
    canvas.MoveTo(left + 10 + w, top + 10);
    canvas.LineTo(left + 22 + w, top + 22);
    canvas.MoveTo(left + 21 + w, top + 10);
    canvas.LineTo(left + 9 + w, top + 22);
  }
}
}  // namespace

TMessageBox::TMessageBox(TBackend& backend, const std::string& title, const std::string& text,
                         const TBitmap* icon)
    : title_(title), text_(text) {
  // The final size depends on the text, so one pixel is enough here to give the canvas something
  // to measure on.
  buffer_.SetSize(1, 1, clWhite);
  TCanvas& canvas = canvas_;
  canvas.Font().Assign(DialogFont());
  const TPoint screen = backend.ScreenSize();
  // The box never grows past the screen, whatever the message.
  const int chromeWidth = kMargin * 5 + kIconSize;
  const int chromeHeight = kMargin * 3 + kButtonHeight + kTitleBarAllowance;
  // The fixed parts take 92 pixels: a screen 300 wide leaves 208 for text, while one 800 wide
  // leaves 708, which is cut to 420.
  maxTextWidth_ = std::clamp(screen.X - chromeWidth, kLeastTextWidth, kMaxTextWidth);
  const int lineHeight = std::max(canvas.TextHeight("Wy"), 1);
  // With a screen 600 high and lines of 13, (600 - 99) / 13 allows 38 lines. lineHeight is held to
  // at least 1 because it divides here.
  maxLines_ = static_cast<size_t>(std::max((screen.Y - chromeHeight) / lineHeight, 1));
  const std::vector<std::string> lines = Lines(canvas);
  int textWidth = 0;
  for (const auto& line : lines) textWidth = std::max(textWidth, canvas.TextWidth(line));
  const int textHeight = std::max(kIconSize, lineHeight * static_cast<int>(lines.size()));
  const int width = std::max(kMargin * 3 + kIconSize + textWidth + 2 * kMargin, 200);
  const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
  buffer_.SetSize(width, height, clBtnFace);

  TWindowParams params;
  params.title = title;
  params.text = text;
  params.dialog = true;
  params.width = width;
  params.height = height;
  const TPoint origin = backend.ScreenOrigin();
  // The screen need not start at 0, 0, so its origin is added. A box larger than the screen starts
  // at that origin, keeping its top left corner in view.
  params.left = origin.X + std::max(0, (screen.X - width) / 2);
  params.top = origin.Y + std::max(0, (screen.Y - height) / 2);
  params.icon = icon;
  window_ = backend.CreateWindow(params);
  if (window_ == nullptr) {
    // Without a window the message can still reach whoever started the program.
    std::fprintf(stderr, "%s\n", Cp1250ToUtf8(text).c_str());
    // Tells the owner there is nothing to wait for, and keeps HandleEvent from reaching Present,
    // which uses window_ without a check.
    done_ = true;
    return;
  }
  Paint();
  window_->Show();
  Present();
}

// The dialog font must already be set on the canvas, and maxTextWidth_ and maxLines_ computed,
// since the wrapping takes its widths from that font's glyphs, one byte a character.
std::vector<std::string> TMessageBox::Lines(TCanvas& canvas) const {
  TFontFace& face = TFontFace::For(canvas.Font());
  std::vector<std::string> lines = WrapMessage(
      text_, maxTextWidth_, [&face](unsigned char ch) { return face.Glyph(ch).advance; });
  FitLines(lines, maxLines_);
  return lines;
}

TRect TMessageBox::ButtonRect() const {
  return Bounds((buffer_.Width() - kButtonWidth) / 2, buffer_.Height() - kMargin - kButtonHeight,
                kButtonWidth, kButtonHeight);
}

void TMessageBox::Paint() {
  TCanvas& canvas = canvas_;
  canvas.Brush().Color = clBtnFace;
  canvas.Brush().Style = TBrushStyle::Solid;
  canvas.FillRect({0, 0, buffer_.Width(), buffer_.Height()});
  DrawStopIcon(canvas, kMargin * 2, kMargin);
  canvas.Font().Assign(DialogFont());
  canvas.Brush().Style = TBrushStyle::Clear;
  const std::vector<std::string> lines = Lines(canvas);
  const int lineHeight = canvas.TextHeight("Wy");
  // Text shorter than the icon is centred beside it: one line of 13 starts (32 - 13) / 2 = 9
  // pixels below the margin. Taller text starts level with the icon.
  const int textTop =
      kMargin + std::max(0, (kIconSize - lineHeight * static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    canvas.TextOut(kMargin * 3 + kIconSize, textTop + static_cast<int>(i) * lineHeight, lines[i]);
  }
  const TRect button = ButtonRect();
  canvas.Brush().Style = TBrushStyle::Solid;
  canvas.Brush().Color = pressed_ ? TColor{0xCCCCCC} : TColor{0xE1E1E1};
  canvas.FillRect(button);
  canvas.Brush().Color = pressed_ ? TColor{0x808080} : TColor{0xD77800};
  canvas.FrameRect(button);
  canvas.Brush().Style = TBrushStyle::Clear;
  // The label moves one pixel right and down with the press.
  const int offset = pressed_ ? 1 : 0;
  canvas.TextOut(button.Left + (button.Width() - canvas.TextWidth("OK")) / 2 + offset,
                 button.Top + (button.Height() - lineHeight) / 2 + offset, "OK");
}

void TMessageBox::Present() {
  window_->Present(buffer_, {{0, 0, buffer_.Width(), buffer_.Height()}});
}

void TMessageBox::HandleEvent(const TInputEvent& event) {
  switch (event.kind) {
    case TInputEvent::CloseRequest:
      done_ = true;
      break;
    case TInputEvent::KeyDown:
      if (event.key == VK::Return || event.key == VK::Space || event.key == VK::Escape) {
        done_ = true;
      }
      break;
    case TInputEvent::MouseDown:
      if (event.button == mbLeft && ButtonRect().Contains(event.x, event.y)) pressed_ = true;
      break;
    case TInputEvent::MouseUp:
      // Only a press that began on the button counts, and it acts on release: sliding off before
      // letting go leaves the box open with the button up again.
      if (event.button == mbLeft && pressed_) {
        pressed_ = false;
        if (ButtonRect().Contains(event.x, event.y)) done_ = true;
      }
      break;
    default:
      break;
  }
  // Every event that leaves the box open redraws it whole, even kinds not handled above.
  if (!done_) {
    Paint();
    Present();
  }
}
