#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The program's only options answer and end at once, before any display is opened, so they
// work on a console, over ssh and in packaging scripts.
//
// Returns nothing when the window should open; otherwise the exit status: 0 after the help or
// the version, 1 when that answer could not be written, 2 for any other argument (an error
// line and the usage go to `err`).
std::optional<int> HandleCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err);
