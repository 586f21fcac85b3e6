// The two entry points the program looks up when it loads the screen-reader module.
#include "platform/accessibility/atk/atk_bridge.h"

extern "C" __attribute__((visibility("default"))) bool onirka_accessibility_start(
    TAccessibleHost* host) {
  return host != nullptr && StartAccessibilityBridge(*host);
}

extern "C" __attribute__((visibility("default"))) void onirka_accessibility_stop() {
  StopAccessibilityBridge();
}
