/*
 * Draws shapes, lines, text and bitmaps into a surface's pixel array. Calls take local
 * co-ordinates, add the origin to get surface ones, and cut the result to Clip() before touching
 * memory. Rectangles and bitmaps are cut once and then handled by rows, while lines and single
 * pixels are tested one by one in PutPixel. Text takes cached glyph coverage from TFontFace and
 * blends it over what is already there.
 */
#include "platform/graphics/canvas.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/graphics/bitmap.h"
#include "platform/graphics/font_engine.h"

namespace {
// Mixes each channel by alpha out of 255, with 127 added to round to nearest: 0 under 255 at alpha
// 128 gives (32640 + 127) / 255 = 128.
TPixel Blend(TPixel under, TPixel over, unsigned alpha) {
  if (alpha >= 255) return over;
  const unsigned inv = 255 - alpha;
  auto channel = [&](int shift) {
    const unsigned a = (under >> shift) & 0xFF;
    const unsigned b = (over >> shift) & 0xFF;
    return ((a * inv + b * alpha + 127) / 255) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}
}  // namespace

TCanvas::TCanvas(TBitmap& bitmap) : surface_(&bitmap.Surface()) {}

TRect TCanvas::Clip() const {
  // Read from the surface at each call, so a bitmap that shrank since the clip was set is not
  // written past its end.
  const TRect whole{0, 0, surface_->width, surface_->height};
  return clipped_ ? clip_.Intersect(whole) : whole;
}

TRect TCanvas::ClipRect() const {
  return Clip().Offset(-origin_.X, -origin_.Y);
}

TCanvas TCanvas::Clipped(const TRect& rect) const {
  // The copy has its own brush, pen, font and pen position; later changes to them do not come back
  // to this canvas.
  TCanvas narrowed = *this;
  // Intersecting with the present clip means that nested calls can only narrow it.
  narrowed.clip_ = Clip().Intersect(rect.Offset(origin_.X, origin_.Y));
  narrowed.clipped_ = true;
  return narrowed;
}

void TCanvas::PutPixel(int sx, int sy, TPixel pixel) {
  if (Clip().Contains(sx, sy))
    surface_->pixels[static_cast<size_t>(sy) * surface_->width + sx] = pixel;
}

void TCanvas::FillRect(const TRect& rect) {
  const TRect r = rect.Offset(origin_.X, origin_.Y).Intersect(Clip());
  if (r.IsEmpty()) return;
  const TPixel pixel = ColorToPixel(brush_.Color);
  for (int y = r.Top; y < r.Bottom; ++y) {
    TPixel* row = surface_->pixels + static_cast<size_t>(y) * surface_->width;
    std::fill(row + r.Left, row + r.Right, pixel);
  }
}

void TCanvas::FrameRect(const TRect& rect) {
  if (rect.IsEmpty()) return;
  // The edges lie inside the rectangle, since Right and Bottom are exclusive.
  FillRect({rect.Left, rect.Top, rect.Right, rect.Top + 1});
  FillRect({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom});
  FillRect({rect.Left, rect.Top, rect.Left + 1, rect.Bottom});
  FillRect({rect.Right - 1, rect.Top, rect.Right, rect.Bottom});
}

void TCanvas::LineTo(int x, int y) {
  const TPixel pixel = ColorToPixel(pen_.Color);
  int x0 = penPos_.X;
  int y0 = penPos_.Y;
  const int dx = std::abs(x - x0);
  // Kept negative, so that err holds the sum of both distances and each axis is stepped by its own
  // test. From (0,0) to (3,1) err starts at 3 - 1 = 2, and the pixels drawn are (0,0), (1,0) and
  // (2,1).
  const int dy = -std::abs(y - y0);
  const int sx = x0 < x ? 1 : -1;
  const int sy = y0 < y ? 1 : -1;
  int err = dx + dy;
  while (x0 != x || y0 != y) {
    PutPixel(x0 + origin_.X, y0 + origin_.Y, pixel);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  // The undrawn end point becomes the next start, so joined lines draw each joint once.
  penPos_ = {x, y};
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  PutPixel(x + origin_.X, y + origin_.Y, ColorToPixel(color));
}

TColor TCanvas::GetPixel(int x, int y) const {
  const int sx = x + origin_.X;
  const int sy = y + origin_.Y;
  // Also the answer for a pixel that is on the surface but outside the clip.
  if (!Clip().Contains(sx, sy)) return clNone;
  return PixelToColor(surface_->pixels[static_cast<size_t>(sy) * surface_->width + sx]);
}

int TCanvas::TextWidth(std::string_view text) {
  return TFontFace::For(font_).TextWidth(text);
}

int TCanvas::TextHeight(std::string_view) {
  return TFontFace::For(font_).CellHeight();
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  TFontFace& face = TFontFace::For(font_);
  if (brush_.Style == TBrushStyle::Solid) {
    // Done before the glyphs, which blend with this background; TextWidth also renders the glyphs
    // the loop below needs.
    FillRect(Bounds(x, y, face.TextWidth(text), face.CellHeight()));
  }
  const TPixel color = ColorToPixel(font_.Color());
  const TRect clip = Clip();
  int penX = x + origin_.X;
  const int baseline = y + origin_.Y + face.Ascent();
  for (char ch : text) {
    const TGlyph& glyph = face.Glyph(static_cast<unsigned char>(ch));
    const int gx = penX + glyph.left;
    // glyph.top counts upwards from the baseline: with an ascent of 10 and a top of 7, the glyph
    // starts 3 rows below y.
    const int gy = baseline - glyph.top;
    for (int row = 0; row < glyph.height; ++row) {
      const int sy = gy + row;
      // Rows outside the clip are skipped before a pointer into the surface is formed.
      if (sy < clip.Top || sy >= clip.Bottom) continue;
      TPixel* line = surface_->pixels + static_cast<size_t>(sy) * surface_->width;
      for (int col = 0; col < glyph.width; ++col) {
        const int sx = gx + col;
        // Coverage serves as alpha. Glyphs rendered in mono hold only 0 and 255, so they never
        // produce a mixed colour.
        const uint8_t cover = glyph.coverage[static_cast<size_t>(row) * glyph.width + col];
        if (cover == 0 || sx < clip.Left || sx >= clip.Right) continue;
        line[sx] = Blend(line[sx], color, cover);
      }
    }
    // Advances for clipped glyphs too, adding the same widths that TextWidth sums.
    penX += glyph.advance;
  }
}

namespace {

// Copies the pixels that are not the key colour. A transparent bitmap drawn on every tick (the
// marquee's text) makes this the busiest loop of an idle window, so four pixels go at a time.
void CopyUnkeyed(TPixel* dst, const TPixel* src, int count, TPixel key) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  for (; i + 4 <= count; i += 4) {
    // Unaligned loads, because a row may start at any pixel.
    const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    // All ones in each lane that equals the key; the mask then keeps the target there and takes
    // the source elsewhere.
    const __m128i keyed = _mm_cmpeq_epi32(from, keys);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_or_si128(_mm_and_si128(keyed, to), _mm_andnot_si128(keyed, from)));
  }
#endif
  // Takes what is left after the groups of four, such as the last 2 of 10, or the whole row
  // without SSE2.
  for (; i < count; ++i) {
    if (src[i] != key) dst[i] = src[i];
  }
}

}  // namespace

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  const TRect clip = Clip();
  const int left = x + origin_.X;
  const int top = y + origin_.Y;
  const TRect r = Bounds(left, top, bitmap.Width(), bitmap.Height()).Intersect(clip);
  if (r.IsEmpty()) return;
  const bool transparent = bitmap.Transparent();
  // Converted once to pixel format, with system colours resolved, so it compares directly with the
  // stored pixels.
  const TPixel key = ColorToPixel(bitmap.TransparentColor());
  for (int sy = r.Top; sy < r.Bottom; ++sy) {
    // Skips the part cut off at the top and left: drawn at surface x -5 with the clip starting at
    // 0, each row begins at source column 5.
    const TPixel* src =
        bitmap.Pixels() + static_cast<size_t>(sy - top) * bitmap.Width() + (r.Left - left);
    TPixel* dst = surface_->pixels + static_cast<size_t>(sy) * surface_->width + r.Left;
    if (!transparent) {
      std::memcpy(dst, src, sizeof(TPixel) * r.Width());
      continue;
    }
    CopyUnkeyed(dst, src, r.Width(), key);
  }
}

void TCanvas::CopyFrom(int x, int y, const TBitmap& source, const TRect& sourceRect) {
  const TRect src = sourceRect.Intersect({0, 0, source.Width(), source.Height()});
  // The target moves by as much as the source lost: a sourceRect.Left of -3 is cut to 0 and the
  // copy starts 3 pixels further right.
  const int dx = x + (src.Left - sourceRect.Left) + origin_.X;
  const int dy = y + (src.Top - sourceRect.Top) + origin_.Y;
  const TRect r = Bounds(dx, dy, src.Width(), src.Height()).Intersect(Clip());
  // Past the clip on one side the intersection has a negative width, which memcpy would take
  // for a huge size.
  if (r.IsEmpty()) return;
  for (int sy = r.Top; sy < r.Bottom; ++sy) {
    const TPixel* from = source.Pixels() + static_cast<size_t>(src.Top + sy - dy) * source.Width() +
                         (src.Left + r.Left - dx);
    std::memcpy(surface_->pixels + static_cast<size_t>(sy) * surface_->width + r.Left, from,
                sizeof(TPixel) * r.Width());
  }
}
