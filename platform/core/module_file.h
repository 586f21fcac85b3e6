#pragma once

#include <string>

// Code the program loads into itself is opened here first, so that only a file of the program's
// own install runs: the one path the build or the package put it at, a regular file owned by
// root or by the user and writable by no one else, in folders that are the same all the way up
// to / (what a dynamic loader's secure mode asks). Another user can neither plant a file there
// nor swap one in between the checks and the load: every folder on the way is out of their
// reach, and the loader is handed the very file checked, through its descriptor.
class TModuleFile {
 public:
  // Opens the module at the absolute path given, or says in Error() why it will not be loaded.
  static TModuleFile Open(const std::string& path);

  TModuleFile(TModuleFile&& other) noexcept;
  TModuleFile& operator=(TModuleFile&& other) noexcept;
  TModuleFile(const TModuleFile&) = delete;
  TModuleFile& operator=(const TModuleFile&) = delete;
  ~TModuleFile();

  bool IsOpen() const { return fd_ >= 0; }
  // Nothing at the path: the module is not installed, which is no fault of anyone's.
  bool Missing() const { return missing_; }
  // Why the file is not opened, in a few words that name it.
  const std::string& Error() const { return error_; }
  // The name under which the loader opens this same file (/proc/self/fd/N) while it is open.
  std::string LoaderPath() const;

 private:
  TModuleFile() = default;
  void Refuse(std::string error, bool missing = false);

  int fd_ = -1;
  bool missing_ = false;
  std::string error_;
};
