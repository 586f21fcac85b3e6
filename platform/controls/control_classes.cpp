/*
 * Hands the design registry to each control class of this library, so that each registers its own
 * design entries.
 */
#include "platform/controls/control_classes.h"

#include "platform/controls/display_memo.h"
#include "platform/controls/flat_edit.h"
#include "platform/controls/flat_speed_button.h"

void RegisterControlClasses(TDesignRegistry& registry) {
  TFlatEdit::RegisterDesign(registry);
  TFlatSpeedButton::RegisterDesign(registry);
  TJvDisplayMemo::RegisterDesign(registry);
}
