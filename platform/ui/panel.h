#pragma once

#include "platform/ui/win_control.h"

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A plain rectangle in its colour that holds other controls.
class TPanel : public TCustomControl {
 public:
  explicit TPanel(TComponent* owner);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut bevel);
  void Paint(TCanvas& canvas) override;

 private:
  TBevelCut bevelOuter_ = bvRaised;
};
