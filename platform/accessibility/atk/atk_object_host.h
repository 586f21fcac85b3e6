#pragma once

#include <atk/atk.h>

#include <functional>
#include <vector>

#include "platform/accessibility/accessible.h"

// What the accessible objects need of the bridge that made them: the tree around them (the
// application, its message boxes, the items of a list, made on demand) and a later turn of the
// loop for the work clients ask for.
class TAtkObjectHost {
 public:
  virtual std::vector<AtkObject*> Children(AtkObject* object) = 0;
  virtual AtkObject* ItemFor(TAccessible* list, int index) = 0;
  // Work asked for by a client, done on the next turn of the loop, outside GLib's dispatch: a
  // click may open a modal box with a loop of its own.
  virtual void Defer(std::function<void()> work) = 0;

 protected:
  ~TAtkObjectHost() = default;
};
