#include "platform/core/module_file.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace {

// Symbolic links followed on the way before the path is taken as a loop, as the kernel counts.
constexpr int kMaxLinks = 40;

// Root's, or our own, and not writable by anyone else: nobody but the user and root can have put
// it there or change it later. A folder that others may write to is as safe when it has the
// sticky bit (as /tmp has): in it nobody but root, its owner and an entry's own owner can remove
// or rename that entry, and the entry itself is checked next.
std::string Untrusted(const struct stat& st) {
  if (st.st_uid != 0 && st.st_uid != geteuid()) return "belongs to another user";
  const bool stickyFolder = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !stickyFolder) {
    return "can be changed by other users";
  }
  return {};
}

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.emplace_back(path, start, end - start);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Reads exactly size bytes at offset; false at the end of the file or on an error.
bool ReadAt(int fd, void* data, size_t size, uint64_t offset) {
  auto* out = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// offset + count * size lies within the file, with nothing overflowing on the way.
bool Within(uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize) {
  if (size != 0 && count > fileSize / size) return false;
  const uint64_t length = count * size;
  return offset <= fileSize && length <= fileSize - offset;
}

// A shared object for this machine whose header, segments and sections all lie within the file:
// a file cut short would be mapped past its end, and the first touch there kills the process
// with SIGBUS instead of failing to load.
std::string CheckElf(int fd, uint64_t fileSize) {
  ElfW(Ehdr) header{};
  if (!ReadAt(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return "is not a loadable module";
  constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  constexpr unsigned char kData =
      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != kData ||
      header.e_type != ET_DYN) {
    return "is not a loadable module";
  }
  const std::string cut = "is cut short";
  if (header.e_phentsize != sizeof(ElfW(Phdr)) ||
      !Within(header.e_phoff, header.e_phnum, sizeof(ElfW(Phdr)), fileSize)) {
    return cut;
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!ReadAt(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), header.e_phoff))
    return cut;
  for (const ElfW(Phdr) & segment : segments) {
    if (segment.p_type == PT_LOAD && !Within(segment.p_offset, 1, segment.p_filesz, fileSize))
      return cut;
  }
  if (header.e_shoff == 0) return {};
  if (header.e_shentsize != sizeof(ElfW(Shdr))) return cut;
  uint64_t sectionCount = header.e_shnum;
  ElfW(Shdr) first{};
  if (!Within(header.e_shoff, 1, sizeof first, fileSize) ||
      !ReadAt(fd, &first, sizeof first, header.e_shoff)) {
    return cut;
  }
  // With very many sections the count is kept in the first section's size.
  if (sectionCount == 0) sectionCount = first.sh_size;
  if (!Within(header.e_shoff, sectionCount, sizeof(ElfW(Shdr)), fileSize)) return cut;
  std::vector<ElfW(Shdr)> sections(static_cast<size_t>(sectionCount));
  if (!ReadAt(fd, sections.data(), sections.size() * sizeof(ElfW(Shdr)), header.e_shoff))
    return cut;
  for (const ElfW(Shdr) & section : sections) {
    if (section.sh_type != SHT_NOBITS && !Within(section.sh_offset, 1, section.sh_size, fileSize))
      return cut;
  }
  return {};
}

}  // namespace

TModuleFile::TModuleFile(TModuleFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      missing_(other.missing_),
      error_(std::move(other.error_)) {}

TModuleFile& TModuleFile::operator=(TModuleFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    missing_ = other.missing_;
    error_ = std::move(other.error_);
  }
  return *this;
}

TModuleFile::~TModuleFile() {
  if (fd_ >= 0) close(fd_);
}

void TModuleFile::Refuse(std::string error, bool missing) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  error_ = std::move(error);
  missing_ = missing;
}

std::string TModuleFile::LoaderPath() const {
  return "/proc/self/fd/" + std::to_string(fd_);
}

TModuleFile TModuleFile::Open(const std::string& path) {
  TModuleFile file;
  const size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == path.size() - 1) {
    file.Refuse(path + " is not an absolute path to a file");
    return file;
  }
  const std::string name = path.substr(slash + 1);

  // The folders walked as the kernel would walk them, each one checked before anything in it is
  // believed, so that a link can lead only through folders that are as safe as the rest.
  std::string folder;  // the folder reached so far, "" for /
  struct stat st {};
  if (stat("/", &st) != 0) {
    file.Refuse(std::string("/: ") + std::strerror(errno));
    return file;
  }
  if (const std::string why = Untrusted(st); !why.empty()) {
    file.Refuse("the folder / " + why);
    return file;
  }
  std::deque<std::string> pending = Components(path.substr(0, slash));
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      // A folder already checked, and so is its parent; above / is / itself.
      if (!folder.empty()) folder.erase(folder.rfind('/'));
      continue;
    }
    const std::string next = folder + "/" + part;
    if (lstat(next.c_str(), &st) != 0) {
      const int error = errno;
      file.Refuse(error == ENOENT ? path + " is not installed" : next + ": " + std::strerror(error),
                  error == ENOENT);
      return file;
    }
    if (S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length = readlink(next.c_str(), target, sizeof target - 1);
      if (length <= 0 || ++links > kMaxLinks) {
        file.Refuse(next + ": a symbolic link that leads nowhere");
        return file;
      }
      const std::string to(target, static_cast<size_t>(length));
      if (to[0] == '/') folder.clear();
      std::deque<std::string> inner = Components(to);
      pending.insert(pending.begin(), inner.begin(), inner.end());
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      file.Refuse(next + " is not a folder");
      return file;
    }
    if (const std::string why = Untrusted(st); !why.empty()) {
      file.Refuse("the folder " + next + " " + why);
      return file;
    }
    folder = next;
  }

  const std::string resolved = folder + "/" + name;
  // Not followed if it is a link, and a FIFO opens at once without waiting for a writer.
  file.fd_ = open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file.fd_ < 0) {
    const int error = errno;
    if (error == ENOENT) {
      file.Refuse(path + " is not installed", true);
    } else if (error == ELOOP) {
      file.Refuse(path + " is a symbolic link");
    } else {
      file.Refuse(path + ": " + std::strerror(error));
    }
    return file;
  }
  if (fstat(file.fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    file.Refuse(path + " is not a regular file");
    return file;
  }
  if (const std::string why = Untrusted(st); !why.empty()) {
    file.Refuse(path + " " + why);
    return file;
  }
  if (st.st_size <= 0) {
    file.Refuse(path + " is empty");
    return file;
  }
  if (const std::string why = CheckElf(file.fd_, static_cast<uint64_t>(st.st_size)); !why.empty()) {
    file.Refuse(path + " " + why);
    return file;
  }
  // The loader reopens the descriptor through /proc; without it there is no way to hand it this
  // very file, and a path opened afresh could be another one.
  struct stat through {};
  if (stat(file.LoaderPath().c_str(), &through) != 0 || through.st_dev != st.st_dev ||
      through.st_ino != st.st_ino) {
    file.Refuse("/proc is not mounted, so " + path + " cannot be loaded safely");
    return file;
  }
  return file;
}
