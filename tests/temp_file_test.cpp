// The temporary files live in a shared directory: these are the attacks and accidents the file
// layer must turn into the ordinary "cannot create / cannot open" failures.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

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
