#include "platform/core/string_list.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/file_stream.h"

const std::string& TStringList::Get(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(Messages::ListIndexError(index));
  return items_[static_cast<size_t>(index)];
}

void TStringList::SetText(std::string_view text) {
  items_.clear();
  items_.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  size_t pos = 0;
  const size_t end = text.size();
  while (pos < end && text[pos] != '\0') {
    const size_t start = pos;
    while (pos < end && text[pos] != '\r' && text[pos] != '\n' && text[pos] != '\0') ++pos;
    items_.emplace_back(text.substr(start, pos - start));
    if (pos < end && text[pos] == '\r') ++pos;
    if (pos < end && text[pos] == '\n') ++pos;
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
  stream.ReadWhole([this](std::string_view text) { SetText(text); });
}

void TStringList::LoadFromFile(const std::string& path) {
  TFileStream file(path, fmOpenRead);
  LoadFromStream(file);
}
