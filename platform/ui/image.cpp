/*
 * Loads a picture and draws it at the control's top left, plain while the scale is 1/1 and
 * magnified otherwise. ChangeScale keeps that scale as a fraction, which both loading and painting
 * consult.
 */
#include "platform/ui/image.h"

#include <cstdint>
#include <numeric>

#include "platform/core/exceptions.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 105, 105);
}

void TImage::LoadFromFile(const std::string& path) {
  picture_.LoadFromFile(path);
  // Decoded ahead while the window is made: the part the control shows, or, magnified, all of it.
  TGraphic* graphic = picture_.Graphic();
  if (scaleM_ == scaleD_) {
    graphic->PrepareTopLeft(Width(), Height());
  } else {
    graphic->PrepareTopLeft(graphic->Width(), graphic->Height());
  }
  Invalidate();
}

void TImage::Paint(TCanvas& canvas) {
  TGraphic* graphic = picture_.Graphic();
  if (graphic == nullptr) return;
  if (scaleM_ == scaleD_) {
    graphic->Draw(canvas, 0, 0);
  } else {
    graphic->DrawScaled(canvas, scaleM_, scaleD_, Width(), Height());
  }
}

// Scales accumulate, multiplied in 64 bits and reduced: 144/96 on 1/1 is stored as 3/2, and a
// later 96/144 brings back 1/1, so the equality tests choose plain drawing again. A factor that is
// not positive is ignored.
void TImage::ChangeScale(int m, int d) {
  if (m <= 0 || d <= 0) return;
  const int64_t num = static_cast<int64_t>(scaleM_) * m;
  const int64_t den = static_cast<int64_t>(scaleD_) * d;
  const int64_t common = std::gcd(num, den);
  scaleM_ = static_cast<int>(num / common);
  scaleD_ = static_cast<int>(den / common);
  Invalidate();
}

void TImage::RegisterDesign(TDesignRegistry& r) {
  r.RegisterClass<TImage, TControl>("TImage");
  for (const char* off : {"Center", "Stretch", "Proportional", "AutoSize", "Transparent"}) {
    r.RegisterProperty<TImage>(off, [](TImage&, const TDesignValue& v) {
      if (v.Bool()) throw EDesignError("only false is supported");
    });
  }
}
