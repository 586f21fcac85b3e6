#pragma once

#include <string>

#include "platform/accessibility/accessible.h"

class TMessageBox;

// A piece of a message box as a screen reader reads it: its message or its OK button. The box
// draws them itself; these only say what they are, and the button does what it does.
class TMessageBoxPart : public TAccessible {
 public:
  TMessageBoxPart(TMessageBox& box, TAccessibleRole role) : box_(box), role_(role) {}
  TMessageBoxPart(const TMessageBoxPart&) = delete;
  TMessageBoxPart& operator=(const TMessageBoxPart&) = delete;
  virtual ~TMessageBoxPart() = default;

  TAccessibleRole AccessibleRole() const override { return role_; }
  std::string AccessibleName() const override;
  std::string AccessibleText() const override;
  uint32_t AccessibleStates() const override;
  TRect AccessibleExtents() const override;
  TAccessible* AccessibleParent() const override;
  TAccessible* AccessibleWindow() const override { return AccessibleParent(); }
  bool AccessibleAction() override;

 private:
  TMessageBox& box_;
  TAccessibleRole role_;
};
