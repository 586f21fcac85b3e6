#pragma once

#include "platform/graphics/graphic.h"
#include "platform/ui/win_control.h"

// A picture drawn from the control's top left, clipped to the control: at its own size on a form
// at its design resolution, magnified with the form on a scaled one, so that it covers the same
// part of the form.
class TDesignRegistry;

class TImage : public TGraphicControl {
 public:
  // Its class and properties, as a form design names them.
  static void RegisterDesign(TDesignRegistry& r);
  explicit TImage(TComponent* owner);
  TPicture& Picture() { return picture_; }
  // Loads the picture from a file; the control repaints on success.
  void LoadFromFile(const std::string& path);
  void Paint(TCanvas& canvas) override;
  void ChangeScale(int m, int d) override;

 private:
  TPicture picture_;
  int scaleM_ = 1;
  int scaleD_ = 1;
};
