#include "platform/core/resources.h"

#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/core/exceptions.h"

namespace {
const TResourceModule* currentModule = nullptr;
// Empty until the resource table registers itself; constant-initialised, so that registration
// can never come before it.
constinit TResourceModule builtInModule{std::span<const TResourceEntry>{}};
}  // namespace

const TResourceEntry* TResourceModule::Find(const std::string& name,
                                            const std::string& type) const {
  // Resource names and types compare without regard to case, as the executable format has it.
  for (const auto& entry : entries_) {
    if (strcasecmp(entry.type, type.c_str()) == 0 && strcasecmp(entry.name, name.c_str()) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

const TResourceModule& TResourceModule::Current() {
  return currentModule != nullptr ? *currentModule : builtInModule;
}

void TResourceModule::SetBuiltIn(std::span<const TResourceEntry> entries) {
  builtInModule = TResourceModule(entries);
}

// Only the executable's own table is released: its bytes lie in the file's read-only mapping.
// Released anonymous memory would read back as zeros, so a table a test made is left alone.
void TResourceModule::ReleaseBuiltInPages() {
  uintptr_t first = UINTPTR_MAX;
  uintptr_t last = 0;
  for (const TResourceEntry& entry : builtInModule.entries_) {
    const auto start = reinterpret_cast<uintptr_t>(entry.data);
    first = std::min(first, start);
    last = std::max(last, start + entry.size);
  }
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Whole pages only: the pages at either end may hold the program's other constants.
  first = (first + page - 1) & ~(page - 1);
  last &= ~(page - 1);
  if (last <= first) return;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void TResourceModule::SetCurrent(const TResourceModule* module) {
  currentModule = module;
}

namespace {
const TResourceEntry& FindOrThrow(const TResourceModule& module, const std::string& name,
                                  const std::string& type) {
  const TResourceEntry* entry = module.Find(name, type);
  if (entry == nullptr) throw EResNotFound(Messages::ResNotFound(name));
  return *entry;
}
}  // namespace

TResourceStream::TResourceStream(const TResourceModule& module, const std::string& name,
                                 const std::string& type)
    : TCustomMemoryStream(nullptr, 0) {
  const TResourceEntry& entry = FindOrThrow(module, name, type);
  data_ = entry.data;
  size_ = static_cast<int64_t>(entry.size);
}
