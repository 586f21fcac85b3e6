/*
 * Passes one design registry to the RegisterDesign of each listed class, TControl ahead of the
 * other controls; a new class that designs may name needs its own line.
 */
#include "platform/ui/ui_classes.h"

#include "platform/ui/design.h"
#include "platform/ui/form.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/list_box.h"
#include "platform/ui/panel.h"
#include "platform/ui/timer.h"

void RegisterUiClasses(TDesignRegistry& registry) {
  TControl::RegisterDesign(registry);
  TForm::RegisterDesign(registry);
  TPanel::RegisterDesign(registry);
  TLabel::RegisterDesign(registry);
  TImage::RegisterDesign(registry);
  TTimer::RegisterDesign(registry);
  TListBox::RegisterDesign(registry);
}
