#pragma once

#include <memory>
#include <string>
#include <string_view>

class TStringList;
class TResourceModule;

// Loads one list of the dictionary from a "TEXT" resource by way of a temporary file: the list is
// created once the resource is found (so `list` stays absent when it is missing), then filled
// from the file, which is deleted again whatever the outcome of the deletion.
void LoadDictionaryList(const TResourceModule& module, const std::string& resourceName,
                        const std::string& fileName, std::unique_ptr<TStringList>& list);

// The path of a file in the temporary directory, formed anew for every use.
std::string TempFilePath(const std::string& fileName);

// An item fits the search text when it contains it and begins with the same byte; an empty text
// fits nothing.
[[nodiscard]] bool ItemFits(std::string_view item, std::string_view searchText);

// What the description pane shows for an entry.
[[nodiscard]] std::string DescriptionText(const std::string& keyword, const std::string& meaning);
