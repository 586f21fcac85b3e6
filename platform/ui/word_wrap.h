#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// How far a cp1250 character moves the pen, in pixels.
using TCharAdvance = std::function<int(unsigned char)>;

// The text pane's lines: the text broken at every line break (CR LF, a lone CR or a lone LF),
// and with word wrap also where the next word would cross `width`. Words break at blanks, a
// word longer than the width breaks inside it, and blanks stay as typed: at the end of a line
// they hang past the width instead of wrapping.
std::vector<std::string> WrapText(std::string_view text, int width, const TCharAdvance& advance,
                                  bool wordWrap);

// A message box's lines: the same wrapping, but the message breaks at LF only (a last LF ends
// the last line rather than starting an empty one), each run of white space between words shows
// as one blank, and none shows at either end of a line.
std::vector<std::string> WrapMessage(std::string_view text, int width, const TCharAdvance& advance);
