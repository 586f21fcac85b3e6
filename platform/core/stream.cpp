/*
 * Builds exact-count transfers, copying and whole-stream reads on the virtual Read, Write and
 * Size, working from one position that SetPosition leaves unchecked. Of the two memory streams,
 * one views bytes held elsewhere and refuses writes, while the other owns its bytes and grows. In
 * both, a position past the end reads as nothing left.
 */
#include "platform/core/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/core/exceptions.h"
#include "platform/core/file_stream.h"

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(Messages::StreamReadError());
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(Messages::StreamWriteError());
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // Zero means the whole source, so a caller whose computed count comes to 0 copies everything; an
  // empty source then skips the loop.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  // 100000 bytes go as 61440, then 38560.
  std::vector<char> chunk(static_cast<size_t>(std::min<int64_t>(count, 61440)));
  while (count > 0) {
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    count -= n;
  }
  return total;
}

std::string TStream::ReadAll() {
  std::string bytes(static_cast<size_t>(std::max<int64_t>(Size() - Position(), 0)), '\0');
  ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

void TStream::ReadWhole(const std::function<void(std::string_view)>& use) {
  const std::string bytes = ReadAll();
  use(bytes);
}

void TCustomMemoryStream::ReadWhole(const std::function<void(std::string_view)>& use) {
  const int64_t start = std::clamp<int64_t>(position_, 0, size_);
  // Moved before the callback, so the stream already stands at its end even if that throws; a
  // position beyond the end is kept.
  position_ = std::max(position_, size_);
  use({static_cast<const char*>(data_) + start, static_cast<size_t>(size_ - start)});
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t n = std::clamp<int64_t>(size_ - position_, 0, count);
  if (n > 0)
    std::memcpy(buffer, static_cast<const char*>(data_) + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TCustomMemoryStream::Write(const void*, int64_t) {
  return 0;
}

void TCustomMemoryStream::SaveToFile(const std::string& path) {
  TFileStream file(path, fmCreate);
  file.WriteBuffer(data_, size_);
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t n = std::clamp<int64_t>(Size() - position_, 0, count);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Writing past the end fills the gap with zeros: 4 bytes at position 10 of a 6-byte stream make
  // it 14 long, with bytes 6 to 9 zero.
  const auto end = static_cast<size_t>(position_ + count);
  if (bytes_.size() < end) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return count;
}
