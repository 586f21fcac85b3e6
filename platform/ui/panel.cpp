/*
 * Fills the client area with the control's colour and, unless the bevel is bvNone, adds a
 * one-pixel edge whose light and dark sides swap between raised and lowered.
 */
#include "platform/ui/panel.h"

#include "platform/ui/design.h"
#include "platform/ui/design_values.h"

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 41);
  SetTabStop(false);
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
  SetAndInvalidate(bevelOuter_, bevel);
}

void TPanel::Paint(TCanvas& canvas) {
  canvas.Brush().Color = Color();
  canvas.Brush().Style = TBrushStyle::Solid;
  canvas.FillRect(ClientRect());
  if (bevelOuter_ == bvNone) return;
  const TRect r = ClientRect();
  canvas.Pen().Color = bevelOuter_ == bvRaised ? clWhite : clGray;
  canvas.MoveTo(r.Left, r.Bottom - 1);
  canvas.LineTo(r.Left, r.Top);
  canvas.LineTo(r.Right - 1, r.Top);
  // The pen still stands at the top right corner, so the second colour carries on from there down
  // and back to the left. The order of these calls shapes the edge.
  canvas.Pen().Color = bevelOuter_ == bvRaised ? clGray : clWhite;
  canvas.LineTo(r.Right - 1, r.Bottom - 1);
  canvas.LineTo(r.Left, r.Bottom - 1);
}

void TPanel::RegisterDesign(TDesignRegistry& r) {
  r.RegisterClass<TPanel, TWinControl>("TPanel");
  r.RegisterProperty<TPanel>("BevelOuter", [](TPanel& p, const TDesignValue& v) {
    p.SetBevelOuter(DesignEnum<TBevelCut>(
        v, {{"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}}));
  });
}
