#include "controls/scrolling_text/scrolling_text.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font_engine.h"
#include "platform/ui/form.h"

TScrollingText::TScrollingText(TComponent* owner) : TGraphicControl(owner) {
  fadeLayer_ = std::make_unique<TBitmap>();
  composeBuffer_ = std::make_unique<TBitmap>();
  textStrip_ = std::make_unique<TBitmap>();
  textStrip_->SetTransparent(true);
  scrollTimer_ = std::make_unique<TTimer>(nullptr);
  scrollTimer_->SetOnTimer([this](TObject* sender) { TimerTick(sender); });
  SetBounds(Left(), Top(), 50, 18);
  SetParentFont(true);
  text_ = "Text";
  SetSpeed(50);
  edgeFadeWidth_ = 15;
  backgroundColor_ = clBtnFace;
  layout_ = tlCenter;
  textDirection_ = tdLeftToRight;
  pixelJump_ = 1;
  scrollOffset_ = -Width();
  Font().SetColor(clWindowText);
  // An instance made in code never passes through Loaded; without these two it would scroll
  // whatever the last size or font change happened to render. A design's Loaded redoes both.
  RebuildBitmaps();
  ResetScrollOffset();
}

TScrollingText::~TScrollingText() {
  scrollTimer_.reset();
  fadeLayer_.reset();
  composeBuffer_.reset();
  textStrip_.reset();
}

void TScrollingText::SetText(const std::string& text) {
  if (StoreIfChanged(text_, text)) RebuildBitmaps();
}

void TScrollingText::SetSpeed(int32_t speed) {
  if (!StoreIfChanged(speed_, speed)) return;
  // The timer's period is unsigned: -1 would become a period of seven weeks and look like a hang
  // that fires once in a while. A negative period means no period at all, as 0 does.
  scrollTimer_->SetInterval(static_cast<uint32_t>(std::max(speed, 0)));
}

void TScrollingText::SetBackgroundColor(TColor color) {
  if (StoreIfChanged(backgroundColor_, color)) RebuildBitmaps();
}

void TScrollingText::SetEdgeFadeWidth(int32_t width) {
  if (StoreIfChanged(edgeFadeWidth_, width)) RebuildBitmaps();
}

void TScrollingText::SetLayout(TTextLayout layout) {
  if (StoreIfChanged(layout_, layout)) RebuildBitmaps();
}

void TScrollingText::SetTextDirection(TTextDirection direction) {
  if (!StoreIfChanged(textDirection_, direction)) return;
  // Measured against the strip as it is now, before the rebuild below.
  ResetScrollOffset();
  RebuildBitmaps();
}

void TScrollingText::Loaded() {
  TGraphicControl::Loaded();
  RebuildBitmaps();
  ResetScrollOffset();
}

// Faces come after loading and before the first step: the pass starts as Loaded would have
// started it with the text measured.
void TScrollingText::FacesReady() {
  RebuildBitmaps();
  ResetScrollOffset();
}

void TScrollingText::FontChanged() {
  TGraphicControl::FontChanged();
  RebuildBitmaps();
}

void TScrollingText::Resize() {
  TGraphicControl::Resize();
  RebuildBitmaps();
}

// The start of a pass: the text just beyond the edge it enters from.
void TScrollingText::ResetScrollOffset() {
  scrollOffset_ = textDirection_ == tdRightToLeft ? 0 : Width() - textStrip_->Width();
}

// The tick only asks for a repaint: the form paints it in its pass, under whatever is stacked
// above the credits (a menu opened low over them stays whole). A control that shows nothing asks
// for nothing; its position still moves, so it is where it should be when it shows again.
void TScrollingText::TimerTick(TObject*) {
  if (Enabled()) Step();
  Invalidate();
}

// A negative jump runs the text backwards: it takes the other direction's rule with the jump's
// size, so the position stays within one pass and the strip keeps covering the whole control.
// Testing only the bound ahead with a negative jump would let the position run away and, within
// a few ticks, uncover the fade layer as a bar of solid font colour. The sums are taken in 64 bits
// so that no jump, however large, overflows the position; any jump of a pass or more wraps.
void TScrollingText::Step() {
  const int64_t bound = int64_t{Width()} - textStrip_->Width();
  const bool leftToRight = (textDirection_ == tdLeftToRight) == (pixelJump_ >= 0);
  const int64_t jump = pixelJump_ >= 0 ? int64_t{pixelJump_} : -int64_t{pixelJump_};
  if (leftToRight) {
    const int64_t next = scrollOffset_ + jump;
    scrollOffset_ = next >= 0 ? static_cast<int32_t>(bound) : static_cast<int32_t>(next);
  } else {
    const int64_t next = scrollOffset_ - jump;
    scrollOffset_ = next <= bound ? 0 : static_cast<int32_t>(next);
  }
}

// The key colour must be a colour no strip pixel but a letter's has. The stored values decide
// first, so a system colour is never taken for green. Two cases slip through that rule: a red
// background with a green font, and a background whose RGB value is the chosen key (a system
// colour that resolves to it). There the whole strip would be left out and the fade layer would
// show as a solid bar, so the key becomes the first of green, red and blue that is neither the
// background's nor the font's RGB value.
TColor TScrollingText::KeyColor() {
  const TColor fontColor = Font().Color();
  const TColor ruled = (fontColor == clGreen || backgroundColor_ == clGreen) ? clRed : clGreen;
  const TColor background = ColorToRGB(backgroundColor_);
  if (ruled != background) return ruled;
  constexpr TColor kBlue{0xFF0000};
  for (TColor candidate : {clGreen, clRed, kBlue}) {
    if (candidate != background && candidate != ColorToRGB(fontColor)) return candidate;
  }
  return kBlue;
}

TColor TScrollingText::GradientColor(TColor startColor, TColor endColor, int32_t count,
                                     int32_t colorIndex) {
  if (colorIndex < 1 || colorIndex > count) {
    throw ERangeError("ColorIndex can't be less than 1 or greater than " + std::to_string(count));
  }
  const TColor start = ColorToRGB(startColor);
  const TColor end = ColorToRGB(endColor);
  // A ramp of one step has no divisor (MulDiv would answer -1 and tint every channel). Its one
  // step is the outermost column of a fade, which is the background at every other width, so it
  // is the start colour here too.
  if (count == 1) return start;
  auto channel = [&](int shift) -> uint32_t {
    const int32_t from = static_cast<int32_t>((ColorValue(start) >> shift) & 0xFF);
    const int32_t to = static_cast<int32_t>((ColorValue(end) >> shift) & 0xFF);
    const int32_t value = from + MulDiv(colorIndex - 1, to - from, count - 1);
    return static_cast<uint32_t>(value & 0xFF) << shift;
  };
  return TColor{channel(0) | channel(8) | channel(16)};
}

void TScrollingText::RebuildBitmaps() {
  // The text strip is drawn in the font; until faces are ready nothing shows it.
  if (TFontFace::Deferred()) return;
  const int w = Width();
  const int h = Height();
  TCanvas strip(*textStrip_);
  strip.Brush().Color = backgroundColor_;
  strip.Brush().Style = TBrushStyle::Solid;
  strip.FillRect({0, 0, textStrip_->Width(), textStrip_->Height()});
  strip.Font().Assign(Font());
  // Only pixels exactly equal to the key colour let the fade layer through; a smoothed edge would
  // be a blend of key and background and would show as a tinted fringe.
  strip.Font().SetQuality(fqNonAntialiased);
  const int textWidth = strip.TextWidth(text_);
  textStrip_->SetSize(textWidth + 2 * w, h, backgroundColor_);
  const TColor key = KeyColor();
  textStrip_->SetTransparentColor(key);
  strip.Font().SetColor(key);
  const int textHeight = strip.TextHeight(text_);
  int top = 0;
  if (layout_ == tlCenter) top = h / 2 - textHeight / 2;
  if (layout_ == tlBottom) top = h - textHeight;
  strip.TextOut(w, top, text_);

  fadeLayer_->SetSize(w, h, Font().Color());
  TCanvas fade(*fadeLayer_);
  fade.Brush().Color = Font().Color();
  fade.FillRect({0, 0, w, h});
  // From column W on, both lines of a step fall outside the layer and draw nothing; stopping
  // there keeps a huge fade width from costing billions of empty steps.
  const int32_t steps = std::min(edgeFadeWidth_, w);
  for (int32_t i = 0; i < steps; ++i) {
    fade.Pen().Color = GradientColor(backgroundColor_, Font().Color(), edgeFadeWidth_, i + 1);
    fade.MoveTo(i, 0);
    fade.LineTo(i, h);
    fade.MoveTo(w - 1 - i, 0);
    fade.LineTo(w - 1 - i, h);
  }
  composeBuffer_->SetSize(w, h, clWhite);
}

bool TScrollingText::Opaque() const {
  return Width() > 0 && Height() > 0 && composeBuffer_->Width() >= Width() &&
         composeBuffer_->Height() >= Height();
}

void TScrollingText::Paint(TCanvas& canvas) {
  TGraphicControl::Paint(canvas);
  const int w = Width();
  const int h = Height();
  TCanvas compose(*composeBuffer_);
  compose.CopyFrom(0, 0, *fadeLayer_, {0, 0, w, h});
  compose.Draw(scrollOffset_, 0, *textStrip_);
  canvas.CopyFrom(0, 0, *composeBuffer_, {0, 0, w, h});
}
