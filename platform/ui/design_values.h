#pragma once

#include <map>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/graphics/color.h"
#include "platform/ui/design.h"

// Reading the values of a design, shared by every class that registers properties.

// A named colour (clBlack, clBtnFace...) or a number.
TColor DesignColor(const TDesignValue& value);

template <typename E>
E DesignEnum(const TDesignValue& value, const std::map<std::string, E>& names) {
  const auto it = names.find(value.Ident());
  if (it == names.end()) throw EDesignError("unknown value " + value.Ident());
  return it->second;
}
