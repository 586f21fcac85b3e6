// Started without some of its standard descriptors, the program must not let the next file or
// connection it opens take their numbers: every combination is tried in a child process.

#include "platform/core/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

namespace {

// What went wrong in the child, as its exit status.
enum Fault {
  kNone = 0,
  kNotSecuredOrMisreported,
  kStillClosed,
  kNotDevNull,
  kOpenOneChanged,
  kNextFileTakesAStandardNumber,
  kClosedPipeNotAnError,
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Runs in the child: only calls that are safe after fork, no allocation.
Fault CheckWithClosed(unsigned closedMask) {
  struct stat devNull {};
  std::array<struct stat, 3> before{};
  if (stat("/dev/null", &devNull) != 0) return kNotDevNull;
  for (int fd = 0; fd <= 2; ++fd) {
    if ((closedMask & (1u << fd)) != 0) {
      close(fd);
    } else if (fstat(fd, &before[fd]) != 0) {
      return kStillClosed;  // the test runner itself left it closed
    }
  }
  const std::optional<unsigned> reported = SecureStandardDescriptors();
  if (!reported || *reported != closedMask) return kNotSecuredOrMisreported;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat now {};
    if (fstat(fd, &now) != 0) return kStillClosed;
    const bool wasClosed = (closedMask & (1u << fd)) != 0;
    if (wasClosed && !(S_ISCHR(now.st_mode) && now.st_rdev == devNull.st_rdev)) return kNotDevNull;
    if (!wasClosed && !SameFile(now, before[fd])) return kOpenOneChanged;
  }
  const int next = open("/dev/null", O_RDONLY);
  if (next <= STDERR_FILENO) return kNextFileTakesAStandardNumber;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return kClosedPipeNotAnError;
  close(pipeEnds[0]);
  // Without the fix this ends the child with SIGPIPE, which the parent sees.
  if (write(pipeEnds[1], "x", 1) != -1 || errno != EPIPE) return kClosedPipeNotAnError;
  return kNone;
}

}  // namespace

TEST(StandardDescriptors, ClosedOnesAreFilledAndNamedOpenOnesKeptAClosedPipeIsAnError) {
  for (unsigned mask = 0; mask < 8; ++mask) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(CheckWithClosed(mask));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "closed mask " << mask << ": ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), kNone) << "closed mask " << mask;
  }
}
