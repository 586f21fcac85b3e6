#include "app/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a test reads back; a broken one delivers nothing, as a full disk or a closed pipe.
class TKeptOutput : public TTextOutput {
 public:
  explicit TKeptOutput(bool broken = false) : broken_(broken) {}
  bool Write(std::string_view text) override {
    if (broken_) return false;
    text_ += text;
    return true;
  }
  const std::string& Text() const { return text_; }

 private:
  bool broken_;
  std::string text_;
};

struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Outcome Call(const std::vector<std::string>& args) {
  TKeptOutput out;
  TKeptOutput err;
  const std::optional<int> status = HandleCommandLine(args, out, err);
  return {status, out.Text(), err.Text()};
}

// Text without a line feed comes back whole, since find then gives npos and substr takes
// everything.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// Expected both as the first line of the help and as the line after each refusal.
const std::string kUsage = "Usage: onirka [--help | --version]";

}  // namespace

TEST(CommandLine, NoArgumentOpensTheWindowQuietly) {
  const Outcome o = Call({});
  EXPECT_FALSE(o.status.has_value());
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  // The first option decides the answer: --version before --help prints the version, the other
  // order prints the usage.
  const std::vector<Case> cases = {
      {{"--help"}, kUsage},
      {{"-h"}, kUsage},
      {{"--version"}, "onirka " ONIRKA_VERSION},
      {{"--version", "--help"}, "onirka " ONIRKA_VERSION},
      {{"--help", "--version"}, kUsage},
      {{"-h", "-h"}, kUsage},
  };
  for (const auto& c : cases) {
    const Outcome o = Call(c.args);
    const std::string shown = testing::PrintToString(c.args);
    // An empty optional is unequal to 0, so a call that gave no answer fails here as well.
    EXPECT_EQ(o.status, 0) << shown;
    EXPECT_EQ(FirstLine(o.out), c.firstLine) << shown;
    EXPECT_EQ(o.out.back(), '\n') << shown;
    EXPECT_EQ(o.err, "") << shown;
  }
  EXPECT_EQ(Call({"--version"}).out, "onirka " ONIRKA_VERSION "\n") << "one line, for scripts";
  const std::string help = Call({"--help"}).out;
  for (const char* mention : {"--help", "--version", "DISPLAY", "TMPDIR", "Exit status"})
    EXPECT_NE(help.find(mention), std::string::npos) << mention;
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // A dash with something after it is reported as an option; a lone dash, an empty string or a
  // plain word is an argument. Names must match exactly, so another case, a shortened name or an
  // added value is refused.
  const std::vector<Case> cases = {
      {{"--bogus"}, "onirka: unrecognised option '--bogus'"},
      {{"-x"}, "onirka: unrecognised option '-x'"},
      {{"--Help"}, "onirka: unrecognised option '--Help'"},
      {{"--help=yes"}, "onirka: unrecognised option '--help=yes'"},
      {{"--vers"}, "onirka: unrecognised option '--vers'"},
      {{"--"}, "onirka: unrecognised option '--'"},
      {{"kot"}, "onirka: unexpected argument 'kot'"},
      {{"-"}, "onirka: unexpected argument '-'"},
      {{""}, "onirka: unexpected argument ''"},
      // A valid option does not hide a wrong one, wherever it stands.
      {{"--help", "--bogus"}, "onirka: unrecognised option '--bogus'"},
      {{"sen", "--version"}, "onirka: unexpected argument 'sen'"},
      // Control bytes would drive the terminal the error is shown on.
      {{"-\x1b]0;x\x07"}, "onirka: unrecognised option '-?]0;x?'"},
      {{"a\nb"}, "onirka: unexpected argument 'a?b'"},
      {{"\xC5\xBC\x7F"}, "onirka: unexpected argument '\xC5\xBC?'"},
  };
  for (const auto& c : cases) {
    const Outcome o = Call(c.args);
    const std::string shown = testing::PrintToString(c.args);
    EXPECT_EQ(o.status, 2) << shown;
    EXPECT_EQ(o.out, "") << shown;
    EXPECT_EQ(o.err, c.error + "\n" + kUsage + "\n") << shown;
  }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
  for (const char* arg : {"--help", "--version"}) {
    TKeptOutput out(true);
    TKeptOutput err;
    EXPECT_EQ(HandleCommandLine({arg}, out, err), 1) << arg;
    EXPECT_EQ(err.Text(), "onirka: cannot write to standard output\n") << arg;
  }
}

// The descriptor the answers go to: all of a long text arrives, a pipe nobody reads any more and
// a descriptor the program was started without (now /dev/null) both report the answer lost.
TEST(CommandLine, DescriptorOutputDeliversAllOrSaysItDidNot) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string text(100000, 'x');  // more than a pipe holds: written in several pieces
  std::string read;
  {
    TDescriptorOutput out(ends[1], true);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
      close(ends[1]);
      char piece[4096];
      ssize_t n = 0;
      size_t total = 0;
      while ((n = ::read(ends[0], piece, sizeof piece)) > 0) total += static_cast<size_t>(n);
      _exit(total == 100000 ? 0 : 1);
    }
    close(ends[0]);
    EXPECT_TRUE(out.Write(text));
    close(ends[1]);
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader got less";
  }
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  // As the program has it: a write to a closed pipe is an error, not the end.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(TDescriptorOutput(ends[1], true).Write("lost")) << "a pipe with no reader";
  std::signal(SIGPIPE, previous);
  close(ends[1]);
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  EXPECT_TRUE(TDescriptorOutput(null, true).Write("kept"));
  EXPECT_FALSE(TDescriptorOutput(null, false).Write("lost")) << "an output that was closed";
  close(null);
}
