#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/core/stream.h"

// One resource built into the executable: type, name and language, as the module lists them.
struct TResourceEntry {
  const char* type;
  const char* name;
  int language;
  const unsigned char* data;
  size_t size;
};

// The resource table of a module. The executable's own is generated at build time; tests swap in
// tables of their own to show what happens when a resource is missing.
class TResourceModule {
 public:
  constexpr explicit TResourceModule(std::span<const TResourceEntry> entries) : entries_(entries) {}
  // Looks up by type and name only; the language is not asked for.
  const TResourceEntry* Find(const std::string& name, const std::string& type) const;

  // The module a test swapped in, else the executable's own.
  static const TResourceModule& Current();
  static void SetCurrent(const TResourceModule* module);
  // The generated resource source hands the executable's table over before main runs.
  static void SetBuiltIn(std::span<const TResourceEntry> entries);
  // Once start-up has taken what it needs of them, the built-in resources' pages leave the
  // process's memory; they are the executable file's, so a later read brings them back unchanged.
  static void ReleaseBuiltInPages();

 private:
  std::span<const TResourceEntry> entries_;
};

// The executable's built-in table, defined by the generated resource source; for tests that
// copy it.
std::span<const TResourceEntry> BuiltInResources();

// A read-only stream over a resource; "Resource %s not found" when there is none.
class TResourceStream : public TCustomMemoryStream {
 public:
  TResourceStream(const TResourceModule& module, const std::string& name, const std::string& type);
};
