/*
 * Shows a message with a stop icon and an OK button in a window of its own. The constructor scales
 * the measures, wraps the text, sizes the buffer to fit and creates the window. From then on each
 * event handled updates the pressed and done flags and, until the box is done, redraws the whole
 * buffer and presents it. Painting, mouse hits and the accessible rectangles share one geometry,
 * computed from the scaled measures and the buffer's size.
 */
#include "platform/ui/message_box.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/core/cp1250.h"
#include "platform/core/system.h"
#include "platform/graphics/font_engine.h"
#include "platform/ui/pixels_per_inch.h"
#include "platform/ui/word_wrap.h"

namespace {
// The box's measures at 96 pixels per inch; on a screen of another resolution every one of them
// scales by ppi / 96 when the box is made, as the main form's design does.
constexpr TMessageBox::TMetrics kDesigned{.margin = 12,
                                          .icon = 32,
                                          .buttonWidth = 75,
                                          .buttonHeight = 23,
                                          .maxTextWidth = 420,
                                          .leastTextWidth = 40,
                                          .leastWidth = 200,
                                          .titleBarAllowance = 40,
                                          .fontHeight = -11};

// At 144 pixels per inch a margin of 12 becomes 18 and the icon's 32 becomes 48. The font height
// stays negative through the scaling.
TMessageBox::TMetrics ScaledMetrics(int ppi) {
  auto at = [ppi](int designed) { return MulDiv(designed, ppi, kDefaultPixelsPerInch); };
  return {.margin = at(kDesigned.margin),
          .icon = at(kDesigned.icon),
          .buttonWidth = at(kDesigned.buttonWidth),
          .buttonHeight = at(kDesigned.buttonHeight),
          .maxTextWidth = at(kDesigned.maxTextWidth),
          .leastTextWidth = at(kDesigned.leastTextWidth),
          .leastWidth = at(kDesigned.leastWidth),
          .titleBarAllowance = at(kDesigned.titleBarAllowance),
          .fontHeight = at(kDesigned.fontHeight)};
}

// A message taller than the screen is cut, its last shown line ending in an ellipsis.
void FitLines(std::vector<std::string>& lines, size_t maxLines) {
  if (lines.size() <= maxLines) return;
  // At least one line is kept even for a limit of 0, so there is a last line to take the ellipsis.
  lines.resize(std::max<size_t>(maxLines, 1));
  lines.back() += "...";
}

// A red disc with a dark rim and a white cross, drawn at its size: the cross spans the middle
// 12 of 32 pixels, three pixels thick, and so in proportion at any other size.
void DrawStopIcon(TCanvas& canvas, int left, int top, int size) {
  const int r = size / 2;
  const int rim = std::max(1, MulDiv(1, size, kDesigned.icon));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Offsets are doubled to measure from pixel centres without fractions: at size 32 they run
      // from -31 to 31. The pixel at (0, 15) gives 961 + 1 = 962, inside 1024 but beyond 900, so
      // it belongs to the rim; the corner gives 1922 and keeps the background.
      const int dx = 2 * x + 1 - size;
      const int dy = 2 * y + 1 - size;
      const int d2 = dx * dx + dy * dy;
      if (d2 <= 4 * r * r)
        canvas.SetPixel(left + x, top + y,
                        d2 > 4 * (r - rim) * (r - rim) ? TColor{0x0000A0} : TColor{0x1C1CE8});
    }
  }
  canvas.Pen().Color = clWhite;
  auto at = [size](int designed) { return MulDiv(designed, size, kDesigned.icon); };
  const int from = at(10);
  const int to = at(22);
  const int half = std::max(1, MulDiv(3, size, kDesigned.icon)) / 2;
  // Each arm is a set of strokes shifted sideways: at size 32 half is 1 and three are drawn, at 64
  // it is 3 and seven are.
  for (int w = -half; w <= half; ++w) {
    canvas.MoveTo(left + from + w, top + from);
    canvas.LineTo(left + to + w, top + to);
    canvas.MoveTo(left + to - 1 + w, top + from);
    canvas.LineTo(left + from - 1 + w, top + to);
  }
}
}  // namespace

// Measuring and painting both take the font from here, so the lines break and fit alike in both.
TFont TMessageBox::DialogFont() const {
  TFont font;
  font.SetName("MS Sans Serif");
  font.SetHeight(metrics_.fontHeight);
  font.SetColor(clBtnText);
  return font;
}

TMessageBox::TMessageBox(TBackend& backend, const std::string& title, const std::string& text,
                         const TBitmap* icon)
    : title_(title),
      text_(text),
      metrics_(ScaledMetrics(SanePixelsPerInch(backend.PixelsPerInch()))) {
  const TMetrics& m = metrics_;
  // The final size depends on the wrapped text, so a one-pixel buffer serves until the text is
  // measured.
  buffer_.SetSize(1, 1, clWhite);
  TCanvas& canvas = canvas_;
  canvas.Font().Assign(DialogFont());
  const TRect monitor = backend.Monitor();
  const TPoint screen{monitor.Width(), monitor.Height()};
  // The box never grows past the screen, whatever the message.
  const int chromeWidth = m.margin * 5 + m.icon;
  const int chromeHeight = m.margin * 3 + m.buttonHeight + m.titleBarAllowance;
  // At 96 pixels per inch the margins and icon take 92 pixels: a screen 320 wide leaves 228 for
  // text, while one 1024 wide is held to 420.
  maxTextWidth_ = std::clamp(screen.X - chromeWidth, m.leastTextWidth, m.maxTextWidth);
  // Never zero, as the next step divides by it.
  const int lineHeight = std::max(canvas.TextHeight("Wy"), 1);
  maxLines_ = static_cast<size_t>(std::max((screen.Y - chromeHeight) / lineHeight, 1));
  const std::vector<std::string> lines = Lines(canvas);
  int textWidth = 0;
  for (const auto& line : lines) textWidth = std::max(textWidth, canvas.TextWidth(line));
  const int textHeight = std::max(m.icon, lineHeight * static_cast<int>(lines.size()));
  // Two margins lie left of the icon, one between icon and text, and two right of the text. Text
  // 50 wide would need 142, so the least width of 200 applies.
  const int width = std::max(m.margin * 3 + m.icon + textWidth + 2 * m.margin, m.leastWidth);
  const int height = m.margin + textHeight + m.margin + m.buttonHeight + m.margin;
  buffer_.SetSize(width, height, clBtnFace);

  TWindowParams params;
  params.title = title;
  params.text = text;
  params.dialog = true;
  params.width = width;
  params.height = height;
  // Centred on the monitor, whose own origin is added; a box larger than the monitor starts at its
  // top left corner.
  params.left = monitor.Left + std::max(0, (screen.X - width) / 2);
  params.top = monitor.Top + std::max(0, (screen.Y - height) / 2);
  params.icon = icon;
  window_ = backend.CreateWindow(params);
  if (window_ == nullptr) {
    // Without a window the message can still reach whoever started the program.
    std::fprintf(stderr, "%s\n", Cp1250ToUtf8(text).c_str());
    // Being done also keeps HandleEvent from presenting to a window that does not exist.
    done_ = true;
    return;
  }
  Paint();
  window_->Show();
  Present();
}

// The canvas must already have the dialog font, since the widths come from it. The text is wrapped
// first and cut to maxLines_ afterwards.
std::vector<std::string> TMessageBox::Lines(TCanvas& canvas) const {
  TFontFace& face = TFontFace::For(canvas.Font());
  std::vector<std::string> lines = WrapMessage(
      text_, maxTextWidth_, [&face](unsigned char ch) { return face.Glyph(ch).advance; });
  FitLines(lines, maxLines_);
  return lines;
}

// In a box of 200 by 91 at 96 pixels per inch the button's left is (200 - 75) / 2 = 62 and its top
// 91 - 12 - 23 = 56.
TRect TMessageBox::ButtonRect() const {
  const TMetrics& m = metrics_;
  return Bounds((buffer_.Width() - m.buttonWidth) / 2, buffer_.Height() - m.margin - m.buttonHeight,
                m.buttonWidth, m.buttonHeight);
}

void TMessageBox::Paint() {
  TCanvas& canvas = canvas_;
  canvas.Brush().Color = clBtnFace;
  canvas.Brush().Style = TBrushStyle::Solid;
  canvas.FillRect({0, 0, buffer_.Width(), buffer_.Height()});
  const TMetrics& m = metrics_;
  DrawStopIcon(canvas, m.margin * 2, m.margin, m.icon);
  canvas.Font().Assign(DialogFont());
  canvas.Brush().Style = TBrushStyle::Clear;
  const std::vector<std::string> lines = Lines(canvas);
  const int lineHeight = canvas.TextHeight("Wy");
  // Text shorter than the icon is centred beside it: one line of 13 pixels starts (32 - 13) / 2 =
  // 9 below the margin. Taller text starts at the margin.
  const int textTop =
      m.margin + std::max(0, (m.icon - lineHeight * static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    canvas.TextOut(m.margin * 3 + m.icon, textTop + static_cast<int>(i) * lineHeight, lines[i]);
  }
  const TRect button = ButtonRect();
  canvas.Brush().Style = TBrushStyle::Solid;
  canvas.Brush().Color = pressed_ ? TColor{0xCCCCCC} : TColor{0xE1E1E1};
  canvas.FillRect(button);
  canvas.Brush().Color = pressed_ ? TColor{0x808080} : TColor{0xD77800};
  canvas.FrameRect(button);
  canvas.Brush().Style = TBrushStyle::Clear;
  // The caption moves a pixel right and down while the button is pressed.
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
      // Only a press that began on the button counts, and releasing it elsewhere cancels the press
      // without closing the box.
      if (event.button == mbLeft && pressed_) {
        pressed_ = false;
        if (ButtonRect().Contains(event.x, event.y)) done_ = true;
      }
      break;
    default:
      break;
  }
  // Events that change nothing still redraw the box; once it is done, nothing more is drawn.
  if (!done_) {
    Paint();
    Present();
  }
}

uint32_t TMessageBox::AccessibleStates() const {
  return asEnabled | asVisible | asShowing | (onTop_ ? asActive : 0u);
}

TRect TMessageBox::AccessibleExtents() const {
  const TPoint at = window_ != nullptr ? window_->Position() : TPoint{};
  return Bounds(at.X, at.Y, buffer_.Width(), buffer_.Height());
}

std::vector<TAccessible*> TMessageBox::AccessibleChildren() const {
  return {const_cast<TMessageBoxPart*>(&message_), const_cast<TMessageBoxPart*>(&button_)};
}

// The button is reported as focused while the box is on top, though the keys are handled by the
// box itself.
TAccessible* TMessageBox::AccessibleFocused() const {
  return onTop_ ? const_cast<TMessageBoxPart*>(&button_) : nullptr;
}

// The message's part spans the text column down to a margin above the button: in a 200 by 91 box,
// from (68, 12) to (176, 44), then moved by the window's place on the screen.
TRect TMessageBox::PartExtents(bool button) const {
  const TRect box = AccessibleExtents();
  const TMetrics& m = metrics_;
  const TRect part = button ? ButtonRect()
                            : TRect{m.margin * 3 + m.icon, m.margin, buffer_.Width() - m.margin * 2,
                                    ButtonRect().Top - m.margin};
  return part.Offset(box.Left, box.Top);
}
