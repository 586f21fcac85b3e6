#pragma once

#include <exception>

#include "platform/accessibility/accessible.h"
#include "platform/core/loop_source.h"

// What a bridge to assistive technology needs of the program that loads it: the top of the
// tree it reads, a place on the program's one loop for its own connections, and the program's
// way of telling the user of a failure in work the bridge runs for it.
class TAccessibleHost {
 public:
  virtual TAccessible& AccessibleRoot() = 0;
  virtual void AddLoopSource(TLoopSource* source) = 0;
  virtual void RemoveLoopSource(TLoopSource* source) = 0;
  virtual void HandleException(std::exception_ptr error) = 0;

 protected:
  ~TAccessibleHost() = default;
};
