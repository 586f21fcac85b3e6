#pragma once

#include <string>
#include <string_view>
#include <vector>

class TStream;

// An ordered list of cp1250 strings, never sorted.
class TStringList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // Fails with "List index out of bounds (i)" outside 0..Count-1.
  const std::string& Get(int index) const;
  void Add(std::string item) { items_.push_back(std::move(item)); }
  void Clear() { items_.clear(); }

  // Splits at CR, LF, CR LF and NUL; LF CR ends two lines; a break at the very end adds no entry;
  // text behind a NUL is dropped.
  void SetText(std::string_view text);
  // Each entry followed by CR LF.
  std::string Text() const;

  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& path);

  const std::vector<std::string>& Items() const { return items_; }

 private:
  std::vector<std::string> items_;
};
