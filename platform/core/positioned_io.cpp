/*
 * Repeats pread or pwrite through one shared loop, moving the buffer pointer and the file offset
 * on together by the bytes already done.
 */
#include "platform/core/positioned_io.h"

#include <unistd.h>

#include <cerrno>

namespace {

// `transfer(done)` moves what is left after the first `done` bytes and answers as pread does.
template <typename Transfer>
int64_t Repeat(int64_t count, Transfer transfer) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = transfer(done);
    // Must come before the break below, which would otherwise end the transfer on an interrupted
    // call. A zero return also breaks, so the loop cannot spin at end of file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

}  // namespace

int64_t ReadAt(int fd, void* buffer, int64_t count, int64_t offset) {
  return Repeat(count, [&](int64_t done) {
    return pread(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done),
                 offset + done);
  });
}

int64_t WriteAt(int fd, const void* buffer, int64_t count, int64_t offset) {
  return Repeat(count, [&](int64_t done) {
    return pwrite(fd, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done),
                  offset + done);
  });
}
