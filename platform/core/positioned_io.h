#pragma once

#include <cstdint>

// Reads or writes `count` bytes at `offset` of a file, without moving its position. A call cut
// short by a signal or by the kernel goes on from where it stopped; fewer bytes than asked come
// back only at the end of the file or on an error (a full disk, a size limit), and the count
// tells how many were done.
[[nodiscard]] int64_t ReadAt(int fd, void* buffer, int64_t count, int64_t offset);
[[nodiscard]] int64_t WriteAt(int fd, const void* buffer, int64_t count, int64_t offset);
