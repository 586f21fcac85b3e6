#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/ui/timer.h"
#include "platform/ui/win_control.h"

enum TTextDirection { tdLeftToRight, tdRightToLeft };

// One line of text scrolling endlessly across the control on its own timer, fading into the
// background towards both edges.
//
// The text is rendered once into a wide strip in a key colour on the background; a frame lays that
// strip, with the key colour left out, over a layer holding the font colour and the two edge
// ramps, so the letters take the ramp's colours. A tick therefore only moves an integer and copies
// pixels; everything that measures or draws text happens in RebuildBitmaps.
class TScrollingText : public TGraphicControl {
 public:
  explicit TScrollingText(TComponent* owner);
  ~TScrollingText() override;

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  int32_t Speed() const { return speed_; }
  void SetSpeed(int32_t speed);
  TColor BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(TColor color);
  int32_t EdgeFadeWidth() const { return edgeFadeWidth_; }
  void SetEdgeFadeWidth(int32_t width);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout layout);
  TTextDirection TextDirection() const { return textDirection_; }
  void SetTextDirection(TTextDirection direction);
  int32_t PixelJump() const { return pixelJump_; }
  void SetPixelJump(int32_t jump) { pixelJump_ = jump; }

  void Loaded() override;
  void FacesReady() override;
  // A label whose name is the whole text; the scrolling itself is not news to a screen reader.
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::Label; }
  std::string AccessibleName() const override { return text_; }
  std::string AccessibleText() const override { return text_; }
  void Paint(TCanvas& canvas) override;
  // Once its bitmaps are made (the faces ready), the composed strip covers it whole.
  bool Opaque() const override;

  // Where the left edge of the strip is drawn, in pixels from the control's left edge.
  int32_t ScrollOffset() const { return scrollOffset_; }
  const TBitmap& TextStrip() const { return *textStrip_; }
  const TBitmap& FadeLayer() const { return *fadeLayer_; }
  const TBitmap& ComposeBuffer() const { return *composeBuffer_; }
  const TTimer& ScrollTimer() const { return *scrollTimer_; }
  // The colour the letters are drawn in on the strip, left out when the strip is laid down.
  TColor KeyColor();

  // Step `colorIndex` (1 .. count) of a ramp from `startColor` to `endColor`, as a plain RGB
  // value; "ColorIndex can't be less than 1 or greater than <count>" outside that range.
  static TColor GradientColor(TColor startColor, TColor endColor, int32_t count,
                              int32_t colorIndex);

  void RebuildBitmaps();

 protected:
  void FontChanged() override;
  void Resize() override;
  void TimerTick(TObject* sender);

 private:
  void ResetScrollOffset();
  void Step();

  std::unique_ptr<TBitmap> fadeLayer_;
  std::unique_ptr<TBitmap> composeBuffer_;
  std::unique_ptr<TBitmap> textStrip_;
  std::unique_ptr<TTimer> scrollTimer_;
  std::string text_;
  int32_t speed_ = 0;
  TColor backgroundColor_ = clBtnFace;
  int32_t edgeFadeWidth_ = 15;
  TTextLayout layout_ = tlCenter;
  TTextDirection textDirection_ = tdLeftToRight;
  int32_t pixelJump_ = 1;
  int32_t scrollOffset_ = 0;
};
