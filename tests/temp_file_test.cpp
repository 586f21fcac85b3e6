// The temporary files live in a shared directory: these are the attacks and accidents the file
// layer must turn into the ordinary "cannot create / cannot open" failures.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/file_stream.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"
#include "platform/core/system.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <typename E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(no failure)";
}
}  // namespace

TEST(TempFiles, TempDirEndsInASlashAndPathsKeepTheDoubleSeparator) {
  THeadlessApp app;
  EXPECT_EQ(GetTempDir(), app.TempDir() + "/");
  setenv("TMPDIR", "/some/dir/", 1);
  EXPECT_EQ(GetTempDir(), "/some/dir/");
}

TEST(TempFiles, WriteReadAndDeleteRoundTrip) {
  THeadlessApp app;
  const std::string path = GetTempDir() + "/x.tmp";
  TCustomMemoryStream("a\r\nb\r\n", 6).SaveToFile(path);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "private to the user";
  TStringList list;
  list.LoadFromFile(path);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(DeleteFile(path));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(DeleteFile(path));
}

TEST(TempFiles, ExistingFileIsOverwrittenNotAppended) {
  THeadlessApp app;
  const std::string path = app.TempDir() + "/old.tmp";
  std::ofstream(path) << "a much longer earlier content";
  chmod(path.c_str(), 0600);
  TCustomMemoryStream("new", 3).SaveToFile(path);
  EXPECT_EQ(Slurp(path), "new");
}

// A file of ours left from an earlier run may carry any mode (0644 from an older version, or a
// wider umask): what is written into it is as private as a new file.
TEST(TempFiles, AReusedFileIsMadePrivateLikeANewOne) {
  THeadlessApp app;
  const std::string path = app.TempDir() + "/old.tmp";
  for (const mode_t mode : {0644, 0666, 0700, 0604, 0200, 04644}) {
    std::ofstream(path) << "earlier content";
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    TCustomMemoryStream("new", 3).SaveToFile(path);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << std::oct << mode;
    EXPECT_EQ(ReadFileBytes(path), "new") << std::oct << mode;
    EXPECT_TRUE(DeleteFile(path)) << std::oct << mode;
  }
}

TEST(TempFiles, SymbolicLinksAreNeverFollowed) {
  THeadlessApp app;
  const std::string target = app.TempDir() + "/victim";
  std::ofstream(target) << "precious";
  const std::string path = app.TempDir() + "/link.tmp";
  fs::create_symlink(target, path);
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TCustomMemoryStream("x", 1).SaveToFile(path); }),
            "Cannot create file " + path);
  EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(path); }), "Cannot open file " + path);
  EXPECT_FALSE(DeleteFile(path));
  EXPECT_EQ(Slurp(target), "precious");
  EXPECT_TRUE(fs::is_symlink(path)) << "the link is left alone";
}

TEST(TempFiles, ReadOnlyFilesAndDirectoriesAreRefused) {
  THeadlessApp app;
  const std::string readOnly = app.TempDir() + "/ro.tmp";
  std::ofstream(readOnly) << "keep";
  chmod(readOnly.c_str(), 0444);
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TCustomMemoryStream("x", 1).SaveToFile(readOnly); }),
            "Cannot create file " + readOnly);
  EXPECT_EQ(Slurp(readOnly), "keep");

  const std::string directory = app.TempDir() + "/dir.tmp";
  fs::create_directory(directory);
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TCustomMemoryStream("x", 1).SaveToFile(directory); }),
            "Cannot create file " + directory);
  const std::string missing = app.TempDir() + "/no/such/dir/x.tmp";
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TCustomMemoryStream("x", 1).SaveToFile(missing); }),
            "Cannot create file " + missing);
}

TEST(TempFiles, AFileSwappedInAfterWritingIsNotRead) {
  THeadlessApp app;
  const std::string path = app.TempDir() + "/swap.tmp";
  TCustomMemoryStream("ours", 4).SaveToFile(path);
  fs::remove(path);
  std::ofstream(path) << "theirs";
  chmod(path.c_str(), 0600);
  EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(path); }), "Cannot open file " + path);
}

TEST(TempFiles, AFileBeingWrittenCannotBeOpenedByAnother) {
  THeadlessApp app;
  const std::string path = app.TempDir() + "/busy.tmp";
  TFileStream writer(path, fmCreate);
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TFileStream second(path, fmCreate); }),
            "Cannot create file " + path);
  EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream reader(path, fmOpenRead); }),
            "Cannot open file " + path);
}

TEST(TempFiles, AShortWriteIsAStreamWriteError) {
  THeadlessApp app;
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string big(5000, 'x');
  const std::string message = MessageOf<EWriteError>([&] {
    TCustomMemoryStream(big.data(), static_cast<int64_t>(big.size()))
        .SaveToFile(app.TempDir() + "/big.tmp");
  });
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(message, "Stream write error");
}

// A second name for a file of the user's, planted under one of our fixed names: writing through
// it would overwrite the user's file, so every open and the delete refuse it and the file keeps
// its content.
struct HardLinkCase {
  const char* name;
  std::function<void(const std::string& path)> action;
  std::string message;  // "%p" stands for the path; empty when nothing is raised
};

void PrintTo(const HardLinkCase& c, std::ostream* out) {
  *out << c.name;
}

class HardLinkedName : public testing::TestWithParam<HardLinkCase> {};

TEST_P(HardLinkedName, IsRefusedAndTheUsersFileKeepsItsContent) {
  const HardLinkCase& c = GetParam();
  THeadlessApp app;
  const std::string victim = app.TempDir() + "/notes.txt";
  std::ofstream(victim) << "my own notes, 25 bytes..";
  chmod(victim.c_str(), 0600);
  const std::string path = app.TempDir() + "/indata.tmp";
  fs::create_hard_link(victim, path);

  // Refused to create or to open: either is a stream error of its own kind.
  const std::string message = MessageOf<EStreamError>([&] { c.action(path); });
  std::string expected = c.message;
  if (const auto at = expected.find("%p"); at != std::string::npos) expected.replace(at, 2, path);
  EXPECT_EQ(message, expected);
  EXPECT_EQ(Slurp(victim), "my own notes, 25 bytes..");
  EXPECT_TRUE(fs::exists(path)) << "the name is left to its owner";
}

INSTANTIATE_TEST_SUITE_P(
    TempFiles, HardLinkedName,
    testing::Values(
        HardLinkCase{"Write",
                     [](const std::string& p) { TCustomMemoryStream("x", 1).SaveToFile(p); },
                     "Cannot create file %p"},
        HardLinkCase{"Read", [](const std::string& p) { ReadFileBytes(p); }, "Cannot open file %p"},
        HardLinkCase{"Delete", [](const std::string& p) { EXPECT_FALSE(DeleteFile(p)); },
                     "(no failure)"}),
    [](const testing::TestParamInfo<HardLinkCase>& tested) {
      return std::string(tested.param.name);
    });

TEST(TempFiles, AUmaskWithoutTheOwnersBitsStillGivesAPrivateWritableFile) {
  THeadlessApp app;
  const std::string path = app.TempDir() + "/masked.tmp";
  const mode_t old = umask(0277);
  const std::string message =
      MessageOf<EFCreateError>([&] { TCustomMemoryStream("data", 4).SaveToFile(path); });
  umask(old);
  EXPECT_EQ(message, "(no failure)");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFileBytes(path), "data");
}

// Another instance holding the file for a moment, as two programs started together do. The
// holder is a second open file description of this process, which flock treats as a stranger.
class HeldFile {
 public:
  HeldFile(const std::string& path, int operation) : fd_(open(path.c_str(), O_RDWR)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, operation | LOCK_NB), 0) << "the file is free to take";
  }
  ~HeldFile() {
    Join();
    Release();
  }
  // Lets go after a while, having first done something to the file.
  void ReleaseAfter(int ms, std::function<void()> meanwhile = {}) {
    releaser_ = std::thread([this, ms, meanwhile] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      if (meanwhile) meanwhile();
      Release();
    });
  }
  void Join() {
    if (releaser_.joinable()) releaser_.join();
  }

 private:
  void Release() {
    const int fd = fd_.exchange(-1);
    if (fd >= 0) close(fd);
  }
  std::atomic<int> fd_;
  std::thread releaser_;
};

// A file left by another instance, private to the user as ours are.
std::string TheirFile(const std::string& path, const std::string& content) {
  std::ofstream(path) << content;
  chmod(path.c_str(), 0600);
  return path;
}

TEST(TempFiles, AFileHeldForAMomentIsWaitedFor) {
  THeadlessApp app;
  const std::string path = TheirFile(app.TempDir() + "/shared.tmp", "theirs");
  {
    HeldFile other(path, LOCK_EX);
    other.ReleaseAfter(100);
    EXPECT_EQ(ReadFileBytes(path), "theirs") << "read once the writer let go";
  }
  {
    HeldFile other(path, LOCK_SH);
    other.ReleaseAfter(100);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { TCustomMemoryStream("ours", 4).SaveToFile(path); }),
              "(no failure)")
        << "written once the reader let go";
  }
  EXPECT_EQ(Slurp(path), "ours");
}

TEST(TempFiles, AFileHeldForGoodStillFailsAfterABriefWait) {
  THeadlessApp app;
  const std::string path = TheirFile(app.TempDir() + "/stuck.tmp", "theirs");
  HeldFile other(path, LOCK_EX);
  EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileBytes(path); }), "Cannot open file " + path);
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TCustomMemoryStream("x", 1).SaveToFile(path); }),
            "Cannot create file " + path);
}

TEST(TempFiles, AFileDeletedByItsHolderWhileWeWaitedIsMadeAfresh) {
  THeadlessApp app;
  const std::string path = TheirFile(app.TempDir() + "/gone.tmp", "theirs");
  HeldFile other(path, LOCK_EX);
  other.ReleaseAfter(100, [&] { fs::remove(path); });
  TCustomMemoryStream("ours", 4).SaveToFile(path);
  other.Join();
  EXPECT_EQ(ReadFileBytes(path), "ours") << "written where the name leads, not into the lost file";
}

// Between our writing and our reading another instance must not rewrite the file: we would then
// refuse it as not ours and start with an empty list. It waits until we have deleted it.
TEST(TempFiles, AFileWeWroteStaysOursUntilWeDeleteIt) {
  THeadlessApp app;
  const std::string path = app.TempDir() + "/ours.tmp";
  TCustomMemoryStream("ours", 4).SaveToFile(path);
  const int other = open(path.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "another writer has to wait";
  EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), 0) << "readers do not";
  flock(other, LOCK_UN);
  close(other);
  EXPECT_EQ(ReadFileBytes(path), "ours");
  TCustomMemoryStream("again", 5).SaveToFile(path);
  EXPECT_EQ(ReadFileBytes(path), "again") << "our own file is ours to replace";
  EXPECT_TRUE(DeleteFile(path));
  const std::string next = TheirFile(path, "next");
  HeldFile another(next, LOCK_EX);  // free once the name is gone
}

// The checks are made again once the lock is held: while we waited, the holder may have given
// the file a second name leading to a file of the user's.
struct LinkedMeanwhileCase {
  const char* name;
  std::function<void(const std::string& path)> action;
  std::string message;
};

void PrintTo(const LinkedMeanwhileCase& c, std::ostream* out) {
  *out << c.name;
}

class LinkedWhileWeWaited : public testing::TestWithParam<LinkedMeanwhileCase> {};

TEST_P(LinkedWhileWeWaited, IsRefusedOnTheSecondLook) {
  const LinkedMeanwhileCase& c = GetParam();
  THeadlessApp app;
  const std::string path = TheirFile(app.TempDir() + "/opdata.tmp", "the user's own text");
  HeldFile other(path, LOCK_EX);
  other.ReleaseAfter(100, [&] { fs::create_hard_link(path, app.TempDir() + "/notes.txt"); });
  const std::string message = MessageOf<EStreamError>([&] { c.action(path); });
  other.Join();
  EXPECT_EQ(message, c.message + path);
  EXPECT_EQ(Slurp(app.TempDir() + "/notes.txt"), "the user's own text");
}

INSTANTIATE_TEST_SUITE_P(
    TempFiles, LinkedWhileWeWaited,
    testing::Values(LinkedMeanwhileCase{"Write",
                                        [](const std::string& p) {
                                          TCustomMemoryStream("x", 1).SaveToFile(p);
                                        },
                                        "Cannot create file "},
                    LinkedMeanwhileCase{"Read", [](const std::string& p) { ReadFileBytes(p); },
                                        "Cannot open file "}),
    [](const testing::TestParamInfo<LinkedMeanwhileCase>& tested) {
      return std::string(tested.param.name);
    });
