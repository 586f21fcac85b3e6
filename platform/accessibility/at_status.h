#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Whether an assistive technology is active, as the session bus's accessibility service says
// (org.a11y.Status: IsEnabled, ScreenReaderEnabled): the few D-Bus messages needed to ask and to
// hear it change, written here rather than linked from libdbus or GLib, since those are what a
// user without a screen reader should not have in the process at all. Everything read comes
// from another process: a message that does not parse says nothing, never more.

// The bytes of every message this client keeps whole; a longer one is read past unparsed.
constexpr size_t kAtStatusMaxMessage = 64 * 1024;
// The fixed part of a message's header, which gives the length of the rest.
constexpr size_t kAtStatusFixedHeader = 16;

// The serials of the two property reads, so that their replies can be told apart.
struct TAtStatusQuestions {
  uint32_t isEnabled = 0;
  uint32_t screenReaderEnabled = 0;
};

// What one message says: a property left empty was not mentioned. An error in reply to a read
// says false, as it means there is nobody there to say true.
struct TAtStatusReading {
  std::optional<bool> isEnabled;
  std::optional<bool> screenReaderEnabled;
};

// The length of the whole message beginning with this fixed header (at least
// kAtStatusFixedHeader bytes), or nothing when it is no D-Bus message or longer than the
// protocol allows: the stream cannot be followed past it.
std::optional<uint64_t> AtStatusMessageLength(std::span<const uint8_t> header);

// Reads one whole message, in either byte order: a reply to one of the questions or the status
// service's PropertiesChanged signal. Anything else, or anything malformed, reads as nothing.
TAtStatusReading ReadAtStatusMessage(std::span<const uint8_t> message,
                                     const TAtStatusQuestions& questions);

// A method call, little-endian, whose arguments are all strings.
std::string AtStatusMethodCall(uint32_t serial, std::string_view destination, std::string_view path,
                               std::string_view interface, std::string_view member,
                               std::span<const std::string_view> arguments = {});

// Where a session bus address (DBUS_SESSION_BUS_ADDRESS) lets a client connect: the first of
// its entries that is a Unix socket by path or abstract name, unescaped.
struct TBusSocket {
  std::string name;
  bool abstract = false;
};
std::optional<TBusSocket> ParseBusAddress(std::string_view address);
