/*
 * Sets SIGPIPE to be ignored for the whole process, then walks descriptors 0 to 2 upwards, opens
 * /dev/null on each that fcntl reports as EBADF and collects their bits.
 */
#include "platform/core/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

std::optional<unsigned> SecureStandardDescriptors() {
  std::signal(SIGPIPE, SIG_IGN);
  unsigned closed = 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is the one just found closed.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return std::nullopt;
    }
    closed |= 1u << fd;
  }
  return closed;
}
