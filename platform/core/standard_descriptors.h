#pragma once

#include <optional>

// Descriptors 0, 1 and 2 that the program was started without are opened on /dev/null. Left
// closed, the next file or connection opened takes the number, and whatever a library writes to
// "stderr" (a font configuration warning, say) goes into it: into the X connection, which then
// hangs, or into a temporary file. A write to a closed pipe is made an error the writer sees
// rather than the end of the program.
//
// Call first thing in main. Returns which descriptors were closed, bit n for descriptor n, or
// nothing when one could not be filled: nothing the program opens is safe then.
std::optional<unsigned> SecureStandardDescriptors();
