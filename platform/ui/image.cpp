#include "platform/ui/image.h"

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 105, 105);
}

void TImage::LoadFromFile(const std::string& path) {
  picture_.LoadFromFile(path);
  Invalidate();
}

void TImage::Paint(TCanvas& canvas) {
  if (TGraphic* graphic = picture_.Graphic()) graphic->Draw(canvas, 0, 0);
}
