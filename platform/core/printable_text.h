#pragma once

#include <string>
#include <string_view>

// Text that came from outside the program (an argument, an environment variable, a path under
// TMPDIR) as it may be shown in a message: control bytes, which could move a terminal's cursor,
// retitle it or hide what follows, become '?'. Other bytes, UTF-8 and cp1250 letters included,
// are kept.
std::string PrintableText(std::string_view text);
