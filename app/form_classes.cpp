/*
 * Fills the one shared design registry from three libraries, so that form designs can name their
 * classes.
 */
#include "app/form_classes.h"

#include "controls/scrolling_text/register.h"
#include "platform/controls/control_classes.h"
#include "platform/ui/design.h"
#include "platform/ui/ui_classes.h"

void RegisterFormClasses() {
  TDesignRegistry& registry = TDesignRegistry::Instance();
  RegisterUiClasses(registry);
  RegisterControlClasses(registry);
  RegisterScrollingText(registry);
}
