#pragma once

#include <string>
#include <string_view>

#include "platform/core/geometry.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/surface.h"

class TBitmap;

enum class TBrushStyle { Solid, Clear };

// Vertical placement of a line of text in its box.
enum TTextLayout { tlTop, tlCenter, tlBottom };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::Solid;
};

struct TPen {
  TColor Color = clBlack;
};

// Drawing on a surface in local co-ordinates: an origin inside the surface and a clip rectangle
// (surface co-ordinates) that nothing is drawn outside of. Brush, pen and font belong to the
// canvas, not to what it draws on: whoever sets them once and relies on them later keeps the
// canvas.
class TCanvas {
 public:
  explicit TCanvas(const TSurface* surface) : surface_(surface) {}
  // The whole bitmap, unclipped. The canvas follows the bitmap through later changes of its size,
  // so it may be kept beside the bitmap; it must not outlive it.
  explicit TCanvas(TBitmap& bitmap);
  TCanvas(const TSurface* surface, TPoint origin, TRect clip)
      : surface_(surface), origin_(origin), clip_(clip), clipped_(true) {}

  TBrush& Brush() { return brush_; }
  TPen& Pen() { return pen_; }
  TFont& Font() { return font_; }

  void FillRect(const TRect& rect);
  // A one-pixel frame in the brush colour.
  void FrameRect(const TRect& rect);
  void MoveTo(int x, int y) { penPos_ = {x, y}; }
  // A line in the pen colour; the end point is not drawn.
  void LineTo(int x, int y);
  void SetPixel(int x, int y, TColor color);
  TColor GetPixel(int x, int y) const;

  // Text with its cell's top left at (x, y); with a solid brush the cell is filled first.
  void TextOut(int x, int y, std::string_view text);
  int TextWidth(std::string_view text);
  int TextHeight(std::string_view text);

  // Draws a whole bitmap with its top left at (x, y), transparently when it says so.
  void Draw(int x, int y, const TBitmap& bitmap);
  // Copies a rectangle of the same size from a bitmap (a plain copy, no transparency).
  void CopyFrom(int x, int y, const TBitmap& source, const TRect& sourceRect);

  TRect ClipRect() const;  // local co-ordinates
  // The same canvas with its clip narrowed to a rectangle in local co-ordinates.
  TCanvas Clipped(const TRect& rect) const;

 private:
  TRect Clip() const;
  void PutPixel(int sx, int sy, TPixel pixel);

  const TSurface* surface_;
  TPoint origin_;
  TRect clip_;
  bool clipped_ = false;
  TBrush brush_;
  TPen pen_;
  TFont font_;
  TPoint penPos_;
};
