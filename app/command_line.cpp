/*
 * Turns the argument list into a text on one of two outputs and an exit status, or into no value
 * when the list is empty. HandleCommandLine words a refusal through Complaint and passes accepted
 * requests to Answer, whose status depends on whether Write delivered everything.
 * TDescriptorOutput does that delivery with write(2).
 */
#include "app/command_line.h"

#include <unistd.h>

#include <cerrno>

#include "platform/core/printable_text.h"

#ifndef ONIRKA_VERSION
#error "the build defines ONIRKA_VERSION from the project's version"
#endif

namespace {

constexpr const char* kUsage = "Usage: onirka [--help | --version]\n";

constexpr const char* kHelp =
    "Onirka, a small Polish dream dictionary. Type a thing seen in a dream into the\n"
    "search field and the window shows what it foretells.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Without an option it opens its window on the X display named by DISPLAY. At\n"
    "start-up it passes its dictionary and picture through three short-lived files\n"
    "in TMPDIR (else /tmp). Exit status: 0 when the window was closed, 1 when no\n"
    "display could be opened, 2 for a wrong argument.\n";

std::string Complaint(const std::string& arg) {
  // A lone "-" or an empty string falls through to "unexpected argument"; "-x" is an option.
  if (arg.size() > 1 && arg[0] == '-') return "unrecognised option '" + PrintableText(arg) + "'";
  return "unexpected argument '" + PrintableText(arg) + "'";
}

int Answer(TTextOutput& out, TTextOutput& err, const std::string& text) {
  if (out.Write(text)) return 0;
  err.Write("onirka: cannot write to standard output\n");
  return 1;
}

}  // namespace

bool TDescriptorOutput::Write(std::string_view text) {
  if (!delivers_) return false;
  while (!text.empty()) {
    const ssize_t written = write(descriptor_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // Zero counts as failure too: the text would not shrink and the loop could spin forever.
    if (written <= 0) return false;
    // After a short write only the tail is sent again: 4 of 10 bytes taken leaves 6.
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::optional<int> HandleCommandLine(const std::vector<std::string>& args, TTextOutput& out,
                                     TTextOutput& err) {
  // Every argument is checked before any is acted on, so a mistyped one is never hidden
  // behind a --help that came first.
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help" || arg == "--version") continue;
    err.Write("onirka: " + Complaint(arg) + "\n" + kUsage);
    return 2;
  }
  if (args.empty()) return std::nullopt;
  // The first argument alone picks the answer, so "--version --help" prints the version.
  if (args.front() == "--version") return Answer(out, err, "onirka " ONIRKA_VERSION "\n");
  return Answer(out, err, std::string(kUsage) + kHelp);
}
