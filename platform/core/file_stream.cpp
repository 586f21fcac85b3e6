#include "platform/core/file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/core/exceptions.h"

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

// A file with a second name is refused too: writing through it would overwrite whatever file of
// the user's that other name belongs to.
bool IsOurRegularFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

int OpenForWriting(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  // A file without its owner's write bit is read-only for us even when we run as root.
  const bool usable = fstat(fd, &st) == 0 && IsOurRegularFile(st) && (st.st_mode & S_IWUSR) &&
                      flock(fd, LOCK_EX | LOCK_NB) == 0 && ftruncate(fd, 0) == 0;
  if (!usable) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenForReading(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  bool usable = fstat(fd, &st) == 0 && IsOurRegularFile(st) && flock(fd, LOCK_SH | LOCK_NB) == 0;
  const auto written = WrittenFiles().find(path);
  if (usable && written != WrittenFiles().end()) {
    usable = written->second == IdentityOf(st);
  }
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
  if (mode_ == fmCreate && fstat(fd_, &st) == 0) WrittenFiles()[path_] = IdentityOf(st);
  close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd_, static_cast<char*>(buffer) + done,
                            static_cast<size_t>(count - done), position_ + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  position_ += done;
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (mode_ != fmCreate) return 0;
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = pwrite(fd_, static_cast<const char*>(buffer) + done,
                             static_cast<size_t>(count - done), position_ + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  position_ += done;
  return done;
}

int64_t TFileStream::Size() const {
  struct stat st {};
  return fstat(fd_, &st) == 0 ? st.st_size : 0;
}

bool DeleteFile(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !IsOurRegularFile(st)) return false;
  if (unlink(path.c_str()) != 0) return false;
  WrittenFiles().erase(path);
  return true;
}

std::string ReadFileBytes(const std::string& path) {
  TFileStream file(path, fmOpenRead);
  return file.ReadAll();
}
