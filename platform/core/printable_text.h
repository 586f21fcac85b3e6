#pragma once

#include <string>
#include <string_view>

// Text from outside (an argument, an environment variable) shown in a message on a terminal:
// control bytes could move the cursor or retitle the terminal, so each is shown as '?'.
std::string PrintableText(std::string_view text);
