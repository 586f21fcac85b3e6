#include "platform/core/file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/core/exceptions.h"
#include "platform/core/positioned_io.h"

namespace {

// Device and inode name a file, but a freed inode number is soon given to the next new file, so
// the time of the last change tells our file from one made after it.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  long long changedSeconds;
  long long changedNanoseconds;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, static_cast<long long>(st.st_ctim.tv_sec),
          static_cast<long long>(st.st_ctim.tv_nsec)};
}

// What this process last wrote under each path, so a reader notices a file swapped in between.
std::map<std::string, FileIdentity>& WrittenFiles() {
  static std::map<std::string, FileIdentity> files;
  return files;
}

// A file this process wrote stays locked for reading until it deletes it, so another instance
// started at the same moment cannot rewrite it between our writing and our reading; that
// instance waits for the delete and then makes a file of its own.
std::map<std::string, int>& HeldFiles() {
  static std::map<std::string, int> files;
  return files;
}

void LetGo(const std::string& path) {
  const auto held = HeldFiles().find(path);
  if (held == HeldFiles().end()) return;
  close(held->second);
  HeldFiles().erase(held);
}

// A file with a second name is refused too: writing through it would overwrite whatever file of
// the user's that other name belongs to.
bool IsOurRegularFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

// Another instance starting at the same moment holds the file only for the few milliseconds it
// takes to write or read it: wait that long rather than fail, but no longer, so a file held for
// good still fails as it always did.
constexpr int kLockWaitMs = 800;
constexpr int kLockPollMs = 5;

bool LockWithin(int fd, int operation) {
  for (int waited = 0;; waited += kLockPollMs) {
    if (flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= kLockWaitMs) return false;
    usleep(kLockPollMs * 1000);
  }
}

// The file behind fd is still the one the path names: while we waited for its lock the holder
// may have deleted it, and writing into a file nobody can open again would lose the data.
bool StillNamed(int fd, const std::string& path, struct stat& st) {
  struct stat named {};
  return fstat(fd, &st) == 0 && lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
         named.st_ino == st.st_ino;
}

// A file without its owner's write bit is read-only for us even when we run as root.
bool Writable(const struct stat& st) {
  return IsOurRegularFile(st) && (st.st_mode & S_IWUSR) != 0;
}

// Creates the file, or opens the one already there for writing.
int OpenOrCreate(const std::string& path) {
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    // The umask may have taken the owner's own bits from the new file.
    if (fchmod(fd, 0600) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  if (errno != EEXIST) return -1;
  return open(path.c_str(), kFlags);
}

int OpenForWriting(const std::string& path) {
  // Our own earlier file under this name is being replaced.
  LetGo(path);
  // A holder that deletes the file while we wait for it sends us round once more.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = OpenOrCreate(path);
    if (fd < 0) {
      // Deleted between the two opens.
      if (errno == ENOENT && attempt < 2) continue;
      return -1;
    }
    struct stat st {};
    bool usable = fstat(fd, &st) == 0 && Writable(st) && LockWithin(fd, LOCK_EX);
    if (usable && !StillNamed(fd, path, st)) {
      close(fd);
      continue;
    }
    // The checks again, for what may have changed between the first look and the lock. A file
    // left from an earlier run may carry any mode (an older version, a changed umask): what we
    // write into it is as private as in a new one. An empty file is not truncated: on ext4 a
    // truncation to nothing makes the close start writing the file out to the disk at once,
    // which a file deleted a moment later never needs.
    usable = usable && Writable(st) && ((st.st_mode & 07777) == 0600 || fchmod(fd, 0600) == 0) &&
             (st.st_size == 0 || ftruncate(fd, 0) == 0);
    if (!usable) {
      close(fd);
      return -1;
    }
    return fd;
  }
  return -1;
}

// A regular file of ours, with one name, and the very file this process last wrote there.
bool IsOursAsWritten(int fd, const std::string& path) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !IsOurRegularFile(st)) return false;
  const auto written = WrittenFiles().find(path);
  return written == WrittenFiles().end() || written->second == IdentityOf(st);
}

int OpenForReading(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  // Once before waiting for the lock, so no time is spent on a stranger's file, and once more
  // with the lock held: a writer may have rewritten the file in between.
  const bool usable =
      IsOursAsWritten(fd, path) && LockWithin(fd, LOCK_SH) && IsOursAsWritten(fd, path);
  if (!usable) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TFileMode mode) : mode_(mode), path_(path) {
  if (mode == fmCreate) {
    fd_ = OpenForWriting(path);
    if (fd_ < 0) throw EFCreateError(Messages::CannotCreateFile(path));
  } else {
    fd_ = OpenForReading(path);
    if (fd_ < 0) throw EFOpenError(Messages::CannotOpenFile(path));
  }
}

TFileStream::~TFileStream() {
  if (fd_ < 0) return;
  struct stat st {};
  if (mode_ == fmCreate && fstat(fd_, &st) == 0) {
    WrittenFiles()[path_] = IdentityOf(st);
    // From writing to reading: the lock goes from exclusive to shared on the same descriptor,
    // never free in between for long enough to matter.
    if (flock(fd_, LOCK_SH | LOCK_NB) == 0) {
      HeldFiles()[path_] = fd_;
      return;
    }
  }
  close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  const int64_t done = ReadAt(fd_, buffer, count, position_);
  position_ += done;
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (mode_ != fmCreate) return 0;
  const int64_t done = WriteAt(fd_, buffer, count, position_);
  position_ += done;
  return done;
}

// The file stays locked for reading while it is mapped, so another instance that keeps to the
// sharing rules cannot shorten it under the mapping; only the file's owner could, who can as well
// end the program.
void TFileStream::ReadWhole(const std::function<void(std::string_view)>& use) {
  const int64_t size = Size();
  if (mode_ != fmOpenRead || size <= position_ || position_ < 0) {
    TStream::ReadWhole(use);
    return;
  }
  const auto length = static_cast<size_t>(size);
  void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_, 0);
  if (mapped == MAP_FAILED) {
    TStream::ReadWhole(use);
    return;
  }
  const int64_t start = position_;
  position_ = size;
  struct TUnmap {
    void* at;
    size_t length;
    ~TUnmap() { munmap(at, length); }
  } unmap{mapped, length};
  use({static_cast<const char*>(mapped) + start, static_cast<size_t>(size - start)});
}

int64_t TFileStream::Size() const {
  struct stat st {};
  return fstat(fd_, &st) == 0 ? st.st_size : 0;
}

bool DeleteFile(const std::string& path) {
  struct stat st {};
  const bool gone =
      lstat(path.c_str(), &st) == 0 && IsOurRegularFile(st) && unlink(path.c_str()) == 0;
  // Released only once the name is gone, so a waiting instance finds no file of ours to rewrite.
  LetGo(path);
  if (gone) WrittenFiles().erase(path);
  return gone;
}

std::string ReadFileBytes(const std::string& path) {
  TFileStream file(path, fmOpenRead);
  return file.ReadAll();
}
