#pragma once

#include "platform/ui/win_control.h"

// One line of text; it sizes itself to its caption, and a transparent one draws only the
// characters over whatever lies beneath.
class TDesignRegistry;

class TLabel : public TGraphicControl {
 public:
  // Its class and properties, as a form design names them.
  static void RegisterDesign(TDesignRegistry& r);
  explicit TLabel(TComponent* owner);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  TAccessibleRole AccessibleRole() const override { return TAccessibleRole::Label; }
  std::string AccessibleText() const override { return Caption(); }
  void Paint(TCanvas& canvas) override;
  void Loaded() override;
  void FacesReady() override { AdjustBounds(); }

 protected:
  void FontChanged() override;

 private:
  void AdjustBounds();

  bool transparent_ = false;
  bool autoSize_ = true;
};
