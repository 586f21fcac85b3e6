#pragma once

#include <stdexcept>
#include <string>

#include "platform/core/printable_text.h"

// Every failure the user can meet is one of these; the message is the exact text shown in the
// error box (before the default handler's full stop rule).
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

#define ONIRKA_EXCEPTION(Name)                                        \
  class Name : public Exception {                                     \
   public:                                                            \
    explicit Name(const std::string& message) : Exception(message) {} \
  }

ONIRKA_EXCEPTION(EResNotFound);
ONIRKA_EXCEPTION(EStreamError);
ONIRKA_EXCEPTION(EStringListError);
ONIRKA_EXCEPTION(EJPEG);
ONIRKA_EXCEPTION(EInvalidOperation);
ONIRKA_EXCEPTION(EOutOfResources);
ONIRKA_EXCEPTION(ERangeError);
ONIRKA_EXCEPTION(EInvalidGraphic);
ONIRKA_EXCEPTION(EDesignError);

#define ONIRKA_STREAM_EXCEPTION(Name)                                    \
  class Name : public EStreamError {                                     \
   public:                                                               \
    explicit Name(const std::string& message) : EStreamError(message) {} \
  }

ONIRKA_STREAM_EXCEPTION(EFCreateError);
ONIRKA_STREAM_EXCEPTION(EFOpenError);
ONIRKA_STREAM_EXCEPTION(EWriteError);
ONIRKA_STREAM_EXCEPTION(EReadError);

#undef ONIRKA_EXCEPTION
#undef ONIRKA_STREAM_EXCEPTION

// The message texts, in one place so tests and code agree on every byte. A path is under TMPDIR,
// which the environment chose, and the message may end up on a terminal.
namespace Messages {
inline std::string ResNotFound(const std::string& name) {
  return "Resource " + name + " not found";
}
inline std::string CannotCreateFile(const std::string& path) {
  return "Cannot create file " + PrintableText(path);
}
inline std::string CannotOpenFile(const std::string& path) {
  return "Cannot open file " + PrintableText(path);
}
inline std::string StreamWriteError() {
  return "Stream write error";
}
inline std::string StreamReadError() {
  return "Stream read error";
}
inline std::string ListIndexError(int index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}
inline std::string JpegError(int code) {
  return "JPEG error #" + std::to_string(code);
}
inline std::string CannotFocus() {
  return "Cannot focus a disabled or invisible window";
}
inline std::string NoTimers() {
  return "Not enough timers available";
}
}  // namespace Messages
