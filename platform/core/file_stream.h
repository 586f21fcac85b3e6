#pragma once

#include <string>

#include "platform/core/stream.h"

enum TFileMode { fmCreate, fmOpenRead };

// A file opened the safe way for a shared temporary directory: symbolic links are never followed,
// new files are private (0600), a file that is not a regular file of ours with a single name is
// refused, and the sharing rules (exclusive while writing, shared while reading) hold between
// processes through advisory locks. A file this process wrote is only read back if it is still
// the same file, and stays locked for reading until this process deletes it.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Size() const override;
  // A file opened for reading is mapped, not copied.
  void ReadWhole(const std::function<void(std::string_view)>& use) override;

 private:
  int fd_ = -1;
  TFileMode mode_;
  std::string path_;
};

// Removes a regular file of ours with a single name; anything else (a link, a directory, someone
// else's file, a second name of another file) stays.
// The result tells whether the file is gone.
bool DeleteFile(const std::string& path);

// Reads a whole file through TFileStream.
std::string ReadFileBytes(const std::string& path);
