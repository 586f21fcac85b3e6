/*
 * Draws a line of text and, with AutoSize on, fits its bounds to the caption and font.
 * AdjustBounds does the fitting after a change of font or flag. It gives up while the form is
 * loading or font faces are deferred, so Loaded and FacesReady call it again.
 */
#include "platform/ui/label.h"

#include "platform/graphics/font_engine.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetTransparent(bool transparent) {
  SetAndInvalidate(transparent_, transparent);
}

void TLabel::SetAutoSize(bool autoSize) {
  // Switching it off keeps the present size, since AdjustBounds then returns at once.
  if (StoreIfChanged(autoSize_, autoSize)) AdjustBounds();
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!autoSize_ || Loading() || TFontFace::Deferred()) return;
  TFontFace& face = TFontFace::For(Font());
  SetBounds(Left(), Top(), face.TextWidth(Caption()), face.CellHeight());
}

void TLabel::Paint(TCanvas& canvas) {
  canvas.Font().Assign(Font());
  if (!transparent_) {
    canvas.Brush().Color = Color();
    canvas.Brush().Style = TBrushStyle::Solid;
    canvas.FillRect(ClientRect());
  }
  // Keeps the text from filling its own background, which would cover what lies beneath a
  // transparent label.
  canvas.Brush().Style = TBrushStyle::Clear;
  canvas.TextOut(0, 0, Caption());
}

void TLabel::RegisterDesign(TDesignRegistry& r) {
  r.RegisterClass<TLabel, TControl>("TLabel");
  r.RegisterProperty<TLabel>("Transparent",
                             [](TLabel& l, const TDesignValue& v) { l.SetTransparent(v.Bool()); });
  r.RegisterProperty<TLabel>("AutoSize",
                             [](TLabel& l, const TDesignValue& v) { l.SetAutoSize(v.Bool()); });
}
