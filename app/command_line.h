#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the command line's answers go. The program writes them to its descriptors; streams would
// set up the standard stream objects at every start, for two answers that most starts never give.
class TTextOutput {
 public:
  virtual ~TTextOutput() = default;
  // False when the text was not delivered whole.
  virtual bool Write(std::string_view text) = 0;
};

// A descriptor, written to until all is out. One that the program was started without, and that
// now points at /dev/null, delivers nothing and says so.
class TDescriptorOutput : public TTextOutput {
 public:
  TDescriptorOutput(int descriptor, bool delivers) : descriptor_(descriptor), delivers_(delivers) {}
  bool Write(std::string_view text) override;

 private:
  int descriptor_;
  bool delivers_;
};

// The program's only options answer and end at once, before any display is opened, so they
// work on a console, over ssh and in packaging scripts.
//
// Returns nothing when the window should open; otherwise the exit status: 0 after the help or
// the version, 1 when that answer could not be written, 2 for any other argument (an error
// line and the usage go to `err`).
std::optional<int> HandleCommandLine(const std::vector<std::string>& args, TTextOutput& out,
                                     TTextOutput& err);
