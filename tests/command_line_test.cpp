/*
 * Runs HandleCommandLine on argument lists with string streams standing for standard output and
 * error, and checks the returned status together with both texts. An empty status means there was
 * nothing to answer and the window may open; 0 is an answered option, 2 a refused argument and 1
 * an answer that could not be written. Call packs the three results into an Outcome. The last test
 * calls the function directly instead, because its output stream has to be broken beforehand.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Outcome Call(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const std::optional<int> status = HandleCommandLine(args, out, err);
  return {status, out.str(), err.str()};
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
    std::ostringstream out;
    std::ostringstream err;
    // With badbit set each insertion fails, so the only trace of the failure is the status and the
    // line on the error stream.
    out.setstate(std::ios::badbit);  // as a full disk or a closed pipe leaves std::cout
    EXPECT_EQ(HandleCommandLine({arg}, out, err), 1) << arg;
    EXPECT_EQ(err.str(), "onirka: cannot write to standard output\n") << arg;
  }
}
