/*
 * Splits text into lines the list owns and joins them again with CR LF, so a round trip does not
 * keep other line breaks. Loading from a file goes through a stream to the same splitter, which
 * replaces the earlier entries.
 */
#include "platform/core/string_list.h"

#include <algorithm>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/file_stream.h"

const std::string& TStringList::Get(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(Messages::ListIndexError(index));
  return items_[static_cast<size_t>(index)];
}

void TStringList::SetText(std::string_view text) {
  items_.clear();
  items_.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  // The text ends at its first NUL. Each line is found with the library's vectorised search, a
  // dictionary of 180 KB being split at every start.
  const char* pos = text.data();
  const auto* nul = static_cast<const char*>(std::memchr(pos, '\0', text.size()));
  const char* end = nul != nullptr ? nul : pos + text.size();
  while (pos < end) {
    const auto* lf =
        static_cast<const char*>(std::memchr(pos, '\n', static_cast<size_t>(end - pos)));
    const char* lineEnd = lf != nullptr ? lf : end;
    // Searched only up to the LF, so the earlier break wins and a lone CR also ends a line.
    const auto* cr =
        static_cast<const char*>(std::memchr(pos, '\r', static_cast<size_t>(lineEnd - pos)));
    if (cr != nullptr) lineEnd = cr;
    items_.emplace_back(pos, static_cast<size_t>(lineEnd - pos));
    pos = lineEnd;
    // Skipping CR first takes CR LF as one break, while "a\n\rb" gives "a", "" and "b".
    if (pos < end && *pos == '\r') ++pos;
    if (pos < end && *pos == '\n') ++pos;
  }
}

std::string TStringList::Text() const {
  std::string text;
  for (const auto& item : items_) {
    text += item;
    text += "\r\n";
  }
  return text;
}

void TStringList::LoadFromStream(TStream& stream) {
  // The view may last only as long as the callback; SetText copies each line out of it.
  stream.ReadWhole([this](std::string_view text) { SetText(text); });
}

void TStringList::LoadFromFile(const std::string& path) {
  TFileStream file(path, fmOpenRead);
  LoadFromStream(file);
}
