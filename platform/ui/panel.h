#pragma once

#include "platform/ui/win_control.h"

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A plain rectangle in its colour that holds other controls.
class TDesignRegistry;

class TPanel : public TCustomControl {
 public:
  // Its class and properties, as a form design names them.
  static void RegisterDesign(TDesignRegistry& r);
  explicit TPanel(TComponent* owner);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut bevel);
  void Paint(TCanvas& canvas) override;

 private:
  TBevelCut bevelOuter_ = bvRaised;
};
