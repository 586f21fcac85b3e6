#include "platform/ui/image.h"

#include <cstdint>
#include <numeric>

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 105, 105);
}

void TImage::LoadFromFile(const std::string& path) {
  picture_.LoadFromFile(path);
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

void TImage::ChangeScale(int m, int d) {
  if (m <= 0 || d <= 0) return;
  const int64_t num = static_cast<int64_t>(scaleM_) * m;
  const int64_t den = static_cast<int64_t>(scaleD_) * d;
  const int64_t common = std::gcd(num, den);
  scaleM_ = static_cast<int>(num / common);
  scaleD_ = static_cast<int>(den / common);
  Invalidate();
}
