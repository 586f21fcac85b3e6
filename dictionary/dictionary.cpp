/*
 * Turns text resources into string lists by way of a temporary file, tests items against a search
 * text byte by byte, and formats an entry's description.
 */
#include "dictionary/dictionary.h"

#include "platform/core/file_stream.h"
#include "platform/core/resources.h"
#include "platform/core/string_list.h"
#include "platform/core/system.h"

std::string TempFilePath(const std::string& fileName) {
  return GetTempDir() + "/" + fileName;
}

void LoadDictionaryList(const TResourceModule& module, const std::string& resourceName,
                        const std::string& fileName, std::unique_ptr<TStringList>& list) {
  TResourceStream stream(module, resourceName, "TEXT");
  list = std::make_unique<TStringList>();
  stream.SaveToFile(TempFilePath(fileName));
  list->LoadFromFile(TempFilePath(fileName));
  DeleteFile(TempFilePath(fileName));
}

bool ItemFits(std::string_view item, std::string_view searchText) {
  // The empty checks come first because front() on an empty view is undefined. The match need not
  // be a prefix: "ac" fits "abac", found at position 2, but not "bac", which begins with another
  // byte.
  if (searchText.empty() || item.empty() || item.front() != searchText.front()) return false;
  return item.find(searchText) != std::string_view::npos;
}

std::string DescriptionText(const std::string& keyword, const std::string& meaning) {
  return "OPIS: " + keyword + "\r\n" + meaning;
}
