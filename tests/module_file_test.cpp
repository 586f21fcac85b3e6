/*
 * Tests TModuleFile::Open against real files on disk. The fixture makes a new root folder for each
 * test, and its helpers fill that root with folders and copies of the real module, with exact
 * modes and sizes. The tests then open a path and check either that the file is accepted and is
 * the very one asked for, or that it is refused with the expected error. The table of refusals
 * rebuilds the root before each case; the ownership test runs only as root.
 */
#include "platform/core/module_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder of the test's own in the build tree, whose folders up to / are the build's and as
// safe as the program's own; the module file is a copy of the real one built beside the tests.
class ModuleFile : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern is a writable string and holds the
    // folder's real name afterwards.
    std::string pattern = std::string(ONIRKA_BINARY_DIR) + "/module-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // mkdtemp creates the folder with mode 0700; this gives it the common 0755, which only the
    // owner can write to.
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  }
  void TearDown() override {
    // With an error code passed in, neither call throws, so a root that is already gone does no
    // harm.
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  std::string Folder(const std::string& name, mode_t mode = 0755) {
    const std::string path = root_ + "/" + name;
    EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    // mkdir's mode is reduced by the umask: under 022 a wanted 0777 would become 0755 and the case
    // would test nothing. chmod sets the mode exactly, the sticky bit included.
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
    return path;
  }
  // A copy of the real module, its first `size` bytes when given.
  static void CopyModule(const std::string& to, std::optional<size_t> size = std::nullopt) {
    std::ifstream in(ONIRKA_TEST_MODULE, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cut-short case keeps 4096 bytes, so the real module must be longer for that copy to be
    // really cut.
    ASSERT_GT(bytes.size(), 4096u);
    if (size) bytes.resize(*size);
    // The temporary stream is closed at the end of this statement, so all bytes are written before
    // anyone opens the copy.
    std::ofstream(to, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(chmod(to.c_str(), 0644), 0);
  }
  static uid_t AnotherUser() {
    // Counts up to the first number without a password entry, so no real account is touched.
    uid_t uid = 61000;
    while (getpwuid(uid) != nullptr) ++uid;
    return uid;
  }

  std::string root_;
};

constexpr const char* kName = "onirka-accessibility.so";

TEST_F(ModuleFile, OpensTheProgramsOwnModuleAndHandsTheLoaderThatFile) {
  const std::string path = Folder("modules") + "/" + kName;
  CopyModule(path);
  // Reached through a link to the folder too, as a merged /usr or a moved home would lead there.
  ASSERT_EQ(symlink("modules", (root_ + "/link").c_str()), 0);
  // The plain path, one through a linked folder and one with ".." must all lead to the same file.
  for (const std::string& asked :
       {path, root_ + "/link/" + kName, root_ + "/modules/../modules/" + kName}) {
    const TModuleFile file = TModuleFile::Open(asked);
    ASSERT_TRUE(file.IsOpen()) << asked << ": " << file.Error();
    struct stat loaded {};
    struct stat original {};
    ASSERT_EQ(stat(file.LoaderPath().c_str(), &loaded), 0);
    ASSERT_EQ(stat(path.c_str(), &original), 0);
    // An inode number is unique only within one file system, so the device is compared too.
    EXPECT_EQ(loaded.st_ino, original.st_ino);
    EXPECT_EQ(loaded.st_dev, original.st_dev);
  }
}

TEST_F(ModuleFile, RefusesWhatIsNotTheInstalledModuleOrCouldBeSomeoneElses) {
  struct Case {
    const char* what;
    // Makes the case in the test's folder; returns the path to open.
    std::function<std::string(ModuleFile&)> make;
    std::string error;  // the end of the error, after the path or the folder
    // True where the path leads to nothing, whether the file or its folder is absent; false where
    // something is there but refused.
    bool missing = false;
  };
  const std::vector<Case> cases = {
      {"nothing there", [](ModuleFile& t) { return t.Folder("m") + "/" + kName; },
       " is not installed", true},
      {"no folder", [](ModuleFile& t) { return t.root_ + "/none/" + kName; }, " is not installed",
       true},
      {"a link to the module",
       [](ModuleFile& t) {
         const std::string folder = t.Folder("m");
         // The target is a good module, so only the link in the last place of the path can cause
         // the refusal. A link to the folder is accepted, as the test above shows.
         CopyModule(folder + "/real.so");
         EXPECT_EQ(symlink("real.so", (folder + "/" + kName).c_str()), 0);
         return folder + "/" + kName;
       },
       " is a symbolic link"},
      {"a FIFO, which must not be waited on",
       [](ModuleFile& t) {
         const std::string path = t.Folder("m") + "/" + kName;
         // An ordinary open of a FIFO for reading blocks until a writer comes, and here none ever
         // does.
         EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
         return path;
       },
       " is not a regular file"},
      {"a folder",
       [](ModuleFile& t) {
         const std::string path = t.Folder("m") + "/" + kName;
         EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
         return path;
       },
       " is not a regular file"},
      {"an empty file",
       [](ModuleFile& t) {
         const std::string path = t.Folder("m") + "/" + kName;
         CopyModule(path, 0);
         return path;
       },
       " is empty"},
      {"the module cut short, which would be mapped past its end",
       [](ModuleFile& t) {
         const std::string path = t.Folder("m") + "/" + kName;
         CopyModule(path, 4096);
         return path;
       },
       " is cut short"},
      {"its header alone",
       [](ModuleFile& t) {
         const std::string path = t.Folder("m") + "/" + kName;
         CopyModule(path, 64);
         return path;
       },
       " is cut short"},
      {"text",
       [](ModuleFile& t) {
         const std::string path = t.Folder("m") + "/" + kName;
         // Ten bytes, fewer than the header above, yet the error expected is about the kind of
         // file and not its length.
         std::ofstream(path) << "#!/bin/sh\n";
         return path;
       },
       " is not a loadable module"},
      {"writable by the group",
       [](ModuleFile& t) {
         const std::string path = t.Folder("m") + "/" + kName;
         CopyModule(path);
         EXPECT_EQ(chmod(path.c_str(), 0664), 0);
         return path;
       },
       " can be changed by other users"},
      {"writable by others",
       [](ModuleFile& t) {
         const std::string path = t.Folder("m") + "/" + kName;
         CopyModule(path);
         EXPECT_EQ(chmod(path.c_str(), 0646), 0);
         return path;
       },
       " can be changed by other users"},
      {"in a folder others can write to",
       [](ModuleFile& t) {
         // The file keeps mode 0644, but whoever can write to its folder can put another file in
         // its place. The error therefore names the folder.
         const std::string path = t.Folder("m", 0777) + "/" + kName;
         CopyModule(path);
         return path;
       },
       "/m can be changed by other users"},
      {"in a folder whose parent the group can write to",
       [](ModuleFile& t) {
         // The module and its own folder are in order here; only the folder one level higher is at
         // fault, so the check must go on upwards.
         const std::string folder = t.Folder("g", 0775);
         EXPECT_EQ(mkdir((folder + "/m").c_str(), 0755), 0);
         CopyModule(folder + "/m/" + kName);
         return folder + "/m/" + kName;
       },
       "/g can be changed by other users"},
  };
  for (const Case& c : cases) {
    // Most cases make a folder "m", and mkdir fails on an existing one, so each case starts from
    // an empty root. The last root is removed by the fixture's usual TearDown.
    TearDown();
    SetUp();
    const std::string path = c.make(*this);
    const auto start = std::chrono::steady_clock::now();
    const TModuleFile file = TModuleFile::Open(path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
    EXPECT_FALSE(file.IsOpen()) << c.what;
    EXPECT_EQ(file.Missing(), c.missing) << c.what;
    const std::string& error = file.Error();
    // Compares only the end, as the start holds a path that changes with each run. The length is
    // checked first: with a shorter error the subtraction would wrap round and compare would
    // throw.
    EXPECT_TRUE(error.size() >= c.error.size() &&
                error.compare(error.size() - c.error.size(), c.error.size(), c.error) == 0)
        << c.what << ": " << error;
  }
}

// Nobody else can take away or rename what is ours inside a folder with the sticky bit, so a
// build in a private folder under /tmp keeps its module.
TEST_F(ModuleFile, APrivateFolderInsideAStickyOneIsAsSafe) {
  const std::string shared = Folder("shared", 01777);
  ASSERT_EQ(mkdir((shared + "/m").c_str(), 0755), 0);
  CopyModule(shared + "/m/" + kName);
  // The link leads through the sticky folder, so the folders behind a link are covered as well.
  ASSERT_EQ(symlink("shared/m", (root_ + "/link").c_str()), 0);
  char pattern[] = "/tmp/onirka-module-XXXXXX";
  const std::string underTmp = mkdtemp(pattern);
  CopyModule(underTmp + "/" + kName);
  for (const std::string& path :
       {shared + "/m/" + kName, root_ + "/link/" + kName, underTmp + "/" + kName}) {
    EXPECT_TRUE(TModuleFile::Open(path).IsOpen()) << path;
  }
  // The entry in the shared folder must still be ours: there others can make one of their own.
  ASSERT_EQ(chmod((shared + "/m").c_str(), 0775), 0);
  // With mode 0775 the group can write to the inner folder itself, and the sticky bit of the one
  // above does not help.
  EXPECT_FALSE(TModuleFile::Open(shared + "/m/" + kName).IsOpen());
  // This folder lies outside the root, so TearDown does not reach it; rmdir needs it empty, hence
  // the file goes first.
  unlink((underTmp + "/" + kName).c_str());
  rmdir(underTmp.c_str());
}

TEST_F(ModuleFile, RefusesAModuleOrAFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  const uid_t other = AnotherUser();
  const std::string folder = Folder("m");
  const std::string path = folder + "/" + kName;
  CopyModule(path);
  ASSERT_EQ(chown(path.c_str(), other, other), 0);
  EXPECT_EQ(TModuleFile::Open(path).Error(), path + " belongs to another user");
  ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
  // With the file given back to root it opens again, so the refusal below can come only from the
  // folder's owner.
  ASSERT_TRUE(TModuleFile::Open(path).IsOpen());
  ASSERT_EQ(chown(folder.c_str(), other, other), 0);
  EXPECT_EQ(TModuleFile::Open(path).Error(), "the folder " + folder + " belongs to another user");
}

}  // namespace
