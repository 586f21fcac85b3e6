/*
 * Draws and drives a vertical scroll bar inside a control that owns it. The owner gives it a place
 * and a range, passes mouse events on and paints it. The bar answers a press, a drag or a timer
 * tick by calling OnScroll with the position it wants, and takes a new position only through
 * SetParams. Painting and hit testing both use ZoneRect, so what is drawn is what can be clicked.
 */
#include "platform/ui/scroll_bar.h"

#include <algorithm>

#include "platform/core/system.h"
#include "platform/ui/control.h"
#include "platform/ui/form.h"

namespace {
// Holding a button down steps once, waits, then steps briskly until it is let go.
constexpr uint32_t kFirstRepeatMs = 200;
constexpr uint32_t kRepeatMs = 50;
constexpr int kDesignPixelsPerInch = 96;

TColor Inverted(TColor color) {
  // A system colour has to be resolved to real RGB first, or the XOR would flip its index instead.
  return TColor{ColorValue(ColorToRGB(color)) ^ 0xFFFFFF};
}

void Fill(TCanvas& canvas, const TRect& rect, TColor color) {
  canvas.Brush().Style = TBrushStyle::Solid;
  canvas.Brush().Color = color;
  canvas.FillRect(rect);
}

void Edge(TCanvas& canvas, const TRect& r, TColor topLeft, TColor bottomRight) {
  // The top and left strips stop one pixel short, leaving the top right and bottom left corners to
  // the other colour.
  Fill(canvas, {r.Left, r.Top, r.Right - 1, r.Top + 1}, topLeft);
  Fill(canvas, {r.Left, r.Top, r.Left + 1, r.Bottom - 1}, topLeft);
  Fill(canvas, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottomRight);
  Fill(canvas, {r.Right - 1, r.Top, r.Right, r.Bottom}, bottomRight);
}

void Raised(TCanvas& canvas, const TRect& r) {
  Fill(canvas, r, clBtnFace);
  Edge(canvas, r, cl3DLight, cl3DDkShadow);
  Edge(canvas, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, clBtnHighlight, clBtnShadow);
}

// The track is a fine checker of the face and the highlight; the zone held down shows inverted.
void Dithered(TCanvas& canvas, const TRect& r, bool inverted) {
  const TColor face = inverted ? Inverted(clBtnFace) : clBtnFace;
  const TColor light = inverted ? Inverted(clBtnHighlight) : clBtnHighlight;
  Fill(canvas, r, face);
  // Pixels are set one by one, so the loop keeps to the part that can show.
  const TRect visible = r.Intersect(canvas.ClipRect());
  for (int y = visible.Top; y < visible.Bottom; ++y) {
    // Light pixels are those where x + y is odd, whatever the rectangle's corner: at y = 0 a left
    // edge of 0 starts at 1, and one of 3 starts at 3. Partial repaints therefore join without a
    // seam.
    for (int x = visible.Left + ((visible.Left + y + 1) & 1); x < visible.Right; x += 2) {
      canvas.SetPixel(x, y, light);
    }
  }
}

// A solid triangle, its apex at (cx, top) for an up arrow or at the bottom for a down one.
void Arrow(TCanvas& canvas, int cx, int top, int half, bool up, TColor color) {
  // Each row is two pixels wider than the one nearer the apex: half = 3 gives rows of 1, 3, 5 and
  // 7.
  for (int i = 0; i <= half; ++i) {
    const int y = top + (up ? i : half - i);
    Fill(canvas, {cx - i, y, cx + i + 1, y + 1}, color);
  }
}

void ArrowButton(TCanvas& canvas, const TRect& r, bool up, bool pushed, bool enabled) {
  int shift = 0;
  if (pushed) {
    Fill(canvas, r, clBtnFace);
    canvas.Brush().Color = clBtnShadow;
    canvas.FrameRect(r);
    shift = 1;
  } else {
    Raised(canvas, r);
  }
  // A button of 16 by 16 gives half = 3, an arrow 7 wide and 4 high.
  const int half = std::max(1, (std::min(r.Width(), r.Height()) - 4) / 4);
  const int cx = r.Left + r.Width() / 2 + shift;
  const int top = r.Top + (r.Height() - half - 1) / 2 + shift;
  if (enabled) {
    Arrow(canvas, cx, top, half, up, clBtnText);
  } else {
    // Greyed out and embossed, as a disabled control's glyphs are.
    Arrow(canvas, cx + 1, top + 1, half, up, clBtnHighlight);
    Arrow(canvas, cx, top, half, up, clBtnShadow);
  }
}
}  // namespace

TScrollBarPainter::TScrollBarPainter(TControl& owner) : owner_(owner) {
  repeat_.SetEnabled(false);
  repeat_.SetOnTimer([this](TObject*) { RepeatTick(); });
}

void TScrollBarPainter::SetParams(int count, int page, int position) {
  count_ = std::max(0, count);
  page_ = std::max(1, page);
  // Clamped last, since MaxPosition depends on the count and page just stored: 10 rows with 4
  // showing allow positions 0 to 6.
  position_ = std::clamp(position, 0, MaxPosition());
}

int TScrollBarPainter::MaxPosition() const {
  return std::max(0, count_ - page_);
}

int TScrollBarPainter::Scaled(int pixels) const {
  const TForm* form = owner_.Form();
  // At 144 pixels per inch, 16 pixels become 24. An owner not yet on a form gets the design size.
  return form != nullptr ? MulDiv(pixels, form->PixelsPerInch(), kDesignPixelsPerInch) : pixels;
}

void TScrollBarPainter::Place(const TRect& inner, int count, int page, int position) {
  bounds_ = {std::max(inner.Left, inner.Right - Width()), inner.Top, inner.Right, inner.Bottom};
  SetParams(count, page, position);
}

TRect TScrollBarPainter::ContentRect(const TRect& inner, bool shown) const {
  TRect r = inner;
  if (shown) r.Right = std::max(r.Left, r.Right - Width());
  return r;
}

int TScrollBarPainter::Width() const {
  return Scaled(kWidth);
}

int TScrollBarPainter::ArrowLength() const {
  // In a short bar the two arrows share the height: 20 pixels give 10 each and leave no track.
  return std::min(Width(), std::max(0, bounds_.Height()) / 2);
}

TRect TScrollBarPainter::TrackRect() const {
  const int arrow = ArrowLength();
  return {bounds_.Left, bounds_.Top + arrow, bounds_.Right, bounds_.Bottom - arrow};
}

int TScrollBarPainter::ThumbLength() const {
  const int track = TrackRect().Height();
  const int minThumb = Scaled(kMinThumb);
  // Zero means there is no thumb; ZoneRect and Paint test for it.
  if (!CanScroll() || track < minThumb) return 0;
  // A track of 200 with 10 of 50 rows showing gives a thumb of 40. The minimum keeps it large
  // enough to grab in a long list.
  return std::max(minThumb, MulDiv(track, page_, count_));
}

int TScrollBarPainter::ThumbTop() const {
  // During a drag the thumb follows the pointer pixel by pixel instead of jumping between row
  // positions.
  if (pressed_ == spThumb) return dragTop_;
  const TRect track = TrackRect();
  // The thumb travels over the track less its own length: position 5 of 10, on a track of 200 with
  // a thumb of 40, lies 80 below the top.
  return track.Top + MulDiv(track.Height() - ThumbLength(), position_, MaxPosition());
}

TRect TScrollBarPainter::ZoneRect(TZone zone) const {
  const TRect track = TrackRect();
  const int length = ThumbLength();
  const int thumbTop = length > 0 ? ThumbTop() : track.Top;
  switch (zone) {
    case spLineUp:
      return {bounds_.Left, bounds_.Top, bounds_.Right, track.Top};
    case spLineDown:
      return {bounds_.Left, track.Bottom, bounds_.Right, bounds_.Bottom};
    case spThumb:
      return length > 0 ? TRect{track.Left, thumbTop, track.Right, thumbTop + length} : TRect{};
    case spPageUp:
      // With no thumb the paging zones are empty too, so a press on the bare track finds no zone.
      return length > 0 ? TRect{track.Left, track.Top, track.Right, thumbTop} : TRect{};
    case spPageDown:
      return length > 0 ? TRect{track.Left, thumbTop + length, track.Right, track.Bottom} : TRect{};
    default:
      return {};
  }
}

TScrollBarPainter::TZone TScrollBarPainter::ZoneAt(int x, int y) const {
  for (TZone zone : {spLineUp, spLineDown, spThumb, spPageUp, spPageDown}) {
    if (ZoneRect(zone).Contains(x, y)) return zone;
  }
  return spNone;
}

void TScrollBarPainter::Paint(TCanvas& canvas) const {
  if (bounds_.IsEmpty()) return;
  const bool enabled = CanScroll();
  auto pushed = [this](TZone zone) { return pressed_ == zone && pressedHot_; };
  ArrowButton(canvas, ZoneRect(spLineUp), true, pushed(spLineUp), enabled);
  ArrowButton(canvas, ZoneRect(spLineDown), false, pushed(spLineDown), enabled);
  Dithered(canvas, TrackRect(), false);
  if (ThumbLength() == 0) return;
  for (TZone zone : {spPageUp, spPageDown}) {
    if (pushed(zone)) Dithered(canvas, ZoneRect(zone), true);
  }
  Raised(canvas, ZoneRect(spThumb));
}

void TScrollBarPainter::PaintSunkenEdge(TCanvas& canvas, const TRect& r) {
  Edge(canvas, r, clBtnShadow, clBtnHighlight);
  Edge(canvas, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, cl3DDkShadow, cl3DLight);
}

bool TScrollBarPainter::MouseDown(int x, int y) {
  if (!bounds_.Contains(x, y)) return false;
  // A bar that cannot scroll still claims the press, so the owner does not take it for a click on
  // its content.
  if (!CanScroll()) return true;
  const TZone zone = ZoneAt(x, y);
  if (zone == spNone) return true;
  pointer_ = {x, y};
  if (zone == spThumb) {
    // Read before pressed_ is set, because from then on ThumbTop returns dragTop_ itself.
    dragTop_ = ThumbTop();
    // Keeps the grabbed point under the pointer: a thumb at 80 pressed at 95 gives 15, so moving
    // to 115 puts its top at 100.
    grabOffset_ = y - dragTop_;
    pressed_ = spThumb;
    pressedHot_ = true;
    Changed();
    return true;
  }
  pressed_ = zone;
  pressedHot_ = true;
  // The first step comes at once, and after pressed_ is set because Step reads the zone from it.
  Step();
  repeat_.SetInterval(kFirstRepeatMs);
  repeat_.SetEnabled(true);
  Changed();
  return true;
}

bool TScrollBarPainter::MouseMove(int x, int y) {
  if (pressed_ == spNone) return false;
  pointer_ = {x, y};
  if (pressed_ == spThumb) {
    const TRect track = TrackRect();
    const int length = ThumbLength();
    const int top = std::clamp(y - grabOffset_, track.Top, track.Bottom - length);
    if (top != dragTop_) {
      dragTop_ = top;
      Changed();
    }
    const int span = track.Height() - length;
    // The reverse of ThumbTop: 80 pixels down a span of 160, with a last position of 10, gives 5.
    // A thumb that fills the track has no span and stays at 0.
    const int position = span > 0 ? MulDiv(top - track.Top, MaxPosition(), span) : 0;
    if (position != position_ && OnScroll) OnScroll(position);
    return true;
  }
  // The pressed zone stays the same until release; sliding off it only pauses the stepping, and
  // coming back resumes it.
  const bool hot = ZoneAt(x, y) == pressed_;
  if (hot != pressedHot_) {
    pressedHot_ = hot;
    Changed();
  }
  return true;
}

bool TScrollBarPainter::MouseUp() {
  if (pressed_ == spNone) return false;
  // With the drag over, ThumbTop works from position_ again, so the thumb settles at the place of
  // the current row.
  pressed_ = spNone;
  pressedHot_ = false;
  repeat_.SetEnabled(false);
  Changed();
  return true;
}

void TScrollBarPainter::Step() {
  if (!OnScroll) return;
  switch (pressed_) {
    case spLineUp:
      // The wanted position may lie outside the range, such as -1 at the top; SetParams clamps
      // what the owner hands back.
      OnScroll(position_ - 1);
      break;
    case spLineDown:
      OnScroll(position_ + 1);
      break;
    case spPageUp:
      OnScroll(position_ - page_);
      break;
    case spPageDown:
      OnScroll(position_ + page_);
      break;
    default:
      break;
  }
}

void TScrollBarPainter::RepeatTick() {
  // An owner hidden while the button is held gives up the press instead of scrolling unseen.
  if (!owner_.Showing()) {
    Cancel();
    return;
  }
  // The longer first wait is over once a tick arrives, so later ones come at the brisk rate.
  repeat_.SetInterval(kRepeatMs);
  // Paging stops once the thumb has come under the pointer; an arrow steps only while the
  // pointer stays on it.
  const bool hot = ZoneAt(pointer_.X, pointer_.Y) == pressed_;
  if (hot != pressedHot_) {
    pressedHot_ = hot;
    Changed();
  }
  if (hot) Step();
}

// Only the bar's own look changed (a zone pressed or let go, the thumb dragged); a new position
// is the owner's to repaint.
void TScrollBarPainter::Changed() const {
  owner_.Invalidate();
}
