#pragma once

#include "platform/graphics/graphic.h"
#include "platform/ui/win_control.h"

// A picture drawn at its own size from the control's top left, clipped to the control.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);
  TPicture& Picture() { return picture_; }
  // Loads the picture from a file; the control repaints on success.
  void LoadFromFile(const std::string& path);
  void Paint(TCanvas& canvas) override;

 private:
  TPicture picture_;
};
