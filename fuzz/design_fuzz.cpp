// The form design, parsed and loaded onto a form of the headless backend: any text must end in a
// built form or in an EDesignError that points at a line of that text, never anything else.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/form_classes.h"
#include "app/main_form.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/design.h"
#include "platform/ui/form.h"

namespace {

const std::string kSource = "fuzz.form";

void Check(bool condition) {
  if (!condition) std::abort();
}

// The main form's handlers, doing nothing, so mutated designs get past the binding and reach the
// setters behind it.
const THandlerTable& Handlers() {
  static const THandlerTable handlers =
      MakeHandlerTable(kForm1Handlers, [](auto method) { return Idle(method); });
  return handlers;
}

// "fuzz.form:<line>: ..." with a line the text has.
void CheckNamesALine(const std::string& message, const std::string& text) {
  const std::string prefix = kSource + ":";
  Check(message.compare(0, prefix.size(), prefix) == 0);
  const size_t colon = message.find(':', prefix.size());
  Check(colon != std::string::npos && colon > prefix.size());
  const std::string digits = message.substr(prefix.size(), colon - prefix.size());
  Check(digits.size() <= 9 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }));
  const long line = std::stol(digits);
  const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
  Check(line >= 1 && line <= lines);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Application.SetBackend(std::make_unique<THeadlessBackend>());
  Application.Initialize();
  Application.SetTitle("Onirka");
  RegisterFormClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TForm form(nullptr);
  try {
    LoadDesign(form, ParseDesign(text, kSource), Handlers(), kSource);
  } catch (const EDesignError& e) {
    CheckNamesALine(e.Message(), text);
  }
  return 0;
}
