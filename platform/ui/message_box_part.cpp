/*
 * Answers a screen reader's questions about the message and the OK button by asking the box that
 * owns both; the role alone decides which of the two a part speaks for.
 */
#include "platform/ui/message_box_part.h"

#include "platform/ui/message_box.h"

namespace {
bool IsButton(TAccessibleRole role) {
  return role == TAccessibleRole::PushButton;
}
}  // namespace

std::string TMessageBoxPart::AccessibleName() const {
  return IsButton(role_) ? "OK" : box_.Text();
}

std::string TMessageBoxPart::AccessibleText() const {
  return IsButton(role_) ? std::string() : box_.Text();
}

// The box on top has the keyboard, on its button; the others wait under it.
uint32_t TMessageBoxPart::AccessibleStates() const {
  uint32_t states = asEnabled | asVisible | asShowing;
  if (IsButton(role_)) states |= asFocusable | (box_.OnTop() ? asFocused : 0u);
  return states;
}

TRect TMessageBoxPart::AccessibleExtents() const {
  return box_.PartExtents(IsButton(role_));
}

TAccessible* TMessageBoxPart::AccessibleParent() const {
  return &box_;
}

bool TMessageBoxPart::AccessibleAction() {
  // False tells the caller that nothing happened: the message has no action, and a box already
  // done is not closed twice.
  if (!IsButton(role_) || box_.Done()) return false;
  box_.Close();
  return true;
}
