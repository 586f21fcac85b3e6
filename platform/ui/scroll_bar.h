#pragma once

#include <functional>

#include "platform/graphics/canvas.h"
#include "platform/ui/timer.h"

class TControl;

// The classic vertical scroll bar that the list box and the memo draw inside their client area:
// an arrow button at each end, a dithered track between them and a thumb as long as the page is
// against the whole. It turns presses and drags into requests for a new first position; the
// control that owns it decides what that position becomes and hands it back through SetParams.
class TScrollBarPainter {
 public:
  // At 96 pixels per inch; on a scaled form the bar scales with it, as the system's does.
  static constexpr int kWidth = 17;
  static constexpr int kMinThumb = 8;

  enum TZone { spNone, spLineUp, spPageUp, spThumb, spPageDown, spLineDown };

  // The bar repaints through the control it sits in.
  explicit TScrollBarPainter(TControl& owner);
  TScrollBarPainter(const TScrollBarPainter&) = delete;
  TScrollBarPainter& operator=(const TScrollBarPainter&) = delete;

  // The bar's width on the owner's form.
  int Width() const;

  // Where the bar sits, in the owner's client co-ordinates.
  void SetBounds(const TRect& bounds) { bounds_ = bounds; }
  const TRect& BoundsRect() const { return bounds_; }
  // count: how many lines the content has; page: how many show at once; position: the first
  // one shown.
  void SetParams(int count, int page, int position);
  // Where every owner keeps it: at the right of the area inside the owner's border (`inner`),
  // as tall as that area and squeezed where the area is narrower than the bar.
  void Place(const TRect& inner, int count, int page, int position);
  // What the bar leaves of that area to the owner's content while it shows.
  TRect ContentRect(const TRect& inner, bool shown) const;
  int Position() const { return position_; }
  int MaxPosition() const;
  // With nothing to scroll the bar is drawn disabled and ignores the mouse.
  bool CanScroll() const { return MaxPosition() > 0; }

  TZone ZoneAt(int x, int y) const;
  TRect ZoneRect(TZone zone) const;

  void Paint(TCanvas& canvas) const;
  // The sunken frame, kSunkenEdge pixels thick, that a bordered list or memo wears; it is drawn
  // from the same system greys as the bar.
  static constexpr int kSunkenEdge = 2;
  static void PaintSunkenEdge(TCanvas& canvas, const TRect& rect);

  // Mouse input in the owner's client co-ordinates. A press answers whether it was on the bar;
  // from then on the bar follows the mouse until the release. A move or a release answers
  // whether the bar took it (it was held), so the owner ignores it.
  bool MouseDown(int x, int y);
  bool MouseMove(int x, int y);
  bool MouseUp();
  bool Tracking() const { return pressed_ != spNone; }
  // Lets go of whatever is held, for when the release will not come (the owner was hidden).
  void Cancel() { MouseUp(); }

  // Asks the owner to show another first line (not yet clamped to the range).
  std::function<void(int position)> OnScroll;

 private:
  int Scaled(int pixels) const;
  int ArrowLength() const;
  TRect TrackRect() const;
  int ThumbLength() const;
  int ThumbTop() const;
  void Step();
  void RepeatTick();
  void Changed() const;

  TControl& owner_;
  TRect bounds_;
  int count_ = 0;
  int page_ = 1;
  int position_ = 0;
  TZone pressed_ = spNone;
  bool pressedHot_ = false;  // the pointer is still over the pressed zone
  TPoint pointer_;
  int grabOffset_ = 0;  // from the thumb's top to where it was grabbed
  int dragTop_ = 0;     // where the dragged thumb is drawn
  TTimer repeat_{nullptr};
};
