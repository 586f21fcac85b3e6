// Line splitting of the dictionary texts: whatever the bytes, the list must hold the text's lines
// and nothing else, and reading it back through the resource stream must agree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsBreak(char c) {
  return c == '\r' || c == '\n';
}

// The lines hold every byte before the first NUL but the breaks, in order, and no break.
void CheckLinesCoverTheText(const TStringList& list, std::string_view text) {
  const std::string_view before = text.substr(0, text.find('\0'));
  std::string kept;
  size_t breaks = 0;
  for (char c : before) {
    if (IsBreak(c)) {
      ++breaks;
    } else {
      kept += c;
    }
  }
  std::string joined;
  for (const auto& item : list.Items()) {
    for (char c : item) Check(!IsBreak(c) && c != '\0');
    joined += item;
  }
  Check(joined == kept);
  // CR LF is one break, every other CR or LF one on its own; only the last line may lack one.
  const size_t count = list.Items().size();
  Check(count <= breaks + 1);
  Check(2 * count >= breaks);
  Check(before.empty() == (count == 0));
}

void CheckIndexing(const TStringList& list) {
  for (int i : {-1, list.Count()}) {
    try {
      list.Get(i);
      Check(false);
    } catch (const EStringListError& e) {
      Check(e.Message() == Messages::ListIndexError(i));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TStringList list;
  list.SetText(text);
  CheckLinesCoverTheText(list, text);
  CheckIndexing(list);

  // Written out and split again, the list is unchanged: saving and loading loses no line.
  TStringList again;
  again.SetText(list.Text());
  Check(again.Items() == list.Items());

  TCustomMemoryStream stream(data, static_cast<int64_t>(size));
  TStringList loaded;
  loaded.LoadFromStream(stream);
  Check(loaded.Items() == list.Items());
  return 0;
}
