#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A byte stream with the platform's read/write/copy contract: the *Buffer forms fail with
// "Stream read error" / "Stream write error" when fewer bytes move than asked for.
class TStream {
 public:
  virtual ~TStream() = default;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Size() const = 0;
  int64_t Position() const { return position_; }
  void SetPosition(int64_t position) { position_ = position; }

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies `count` bytes from `source`; 0 copies all of it from its start.
  int64_t CopyFrom(TStream& source, int64_t count);
  // The rest of the stream, from the current position.
  std::string ReadAll();
  // The same bytes, shown to `use` where they lie when the stream can (memory, a mapped file)
  // rather than copied first: a copy of a large text is a page fault for every page of it. The
  // stream ends at its end, as after ReadAll.
  virtual void ReadWhole(const std::function<void(std::string_view)>& use);

 protected:
  int64_t position_ = 0;
};

// A read-only stream over bytes it does not own (the resource data of the executable).
class TCustomMemoryStream : public TStream {
 public:
  TCustomMemoryStream(const void* data, int64_t size) : data_(data), size_(size) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Size() const override { return size_; }
  const void* Memory() const { return data_; }
  void ReadWhole(const std::function<void(std::string_view)>& use) override;
  void SaveToFile(const std::string& path);

 protected:
  const void* data_;
  int64_t size_;
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};
