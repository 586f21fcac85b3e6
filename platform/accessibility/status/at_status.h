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

// The serials of the calls whose replies the client reads, so that they can be told apart.
struct TAtStatusQuestions {
  uint32_t hello = 0;
  uint32_t nameOwner = 0;  // GetNameOwner of the status service's name
  uint32_t isEnabled = 0;
  uint32_t screenReaderEnabled = 0;
  uint32_t address = 0;  // GetAddress: where the accessibility bus is
};

// The name the accessibility service owns on the session bus; the bus daemon's own name.
constexpr std::string_view kAtStatusService = "org.a11y.Bus";
constexpr std::string_view kBusDaemon = "org.freedesktop.DBus";
// Where each of them answers.
constexpr std::string_view kAtStatusPath = "/org/a11y/bus";
constexpr std::string_view kBusDaemonPath = "/org/freedesktop/DBus";

// What one message says: a property left empty was not mentioned. An error in reply to a read
// says false, as it means there is nobody there to say true.
struct TAtStatusReading {
  std::optional<bool> isEnabled;
  std::optional<bool> screenReaderEnabled;
  // Who owns the status service's name ("" for nobody): the bus's reply to GetNameOwner, or its
  // NameOwnerChanged signal when the owner comes, goes or changes later.
  std::optional<std::string> owner;
  bool ownerChanged = false;
  // The accessibility bus's address, from the service; "" when it would not say.
  std::optional<std::string> address;
  // The bus daemon has answered Hello: the bus is alive and takes calls.
  bool hello = false;
};
// The length of the whole message beginning with this fixed header (at least
// kAtStatusFixedHeader bytes), or nothing when it is no D-Bus message or longer than the
// protocol allows: the stream cannot be followed past it.
std::optional<uint64_t> AtStatusMessageLength(std::span<const uint8_t> header);

// Reads one whole message, in either byte order: a reply to one of the questions, the status
// service's PropertiesChanged signal or the bus daemon's NameOwnerChanged for that service.
// The bus daemon stamps every message with its sender's unique name, which no one can forge:
// what the status service says is believed only from `owner`, the name's owner as last heard
// (so a signal sent straight to us by any other process says nothing), and what the bus says
// only from the bus itself. Anything else, or anything malformed, reads as nothing.
TAtStatusReading ReadAtStatusMessage(std::span<const uint8_t> message,
                                     const TAtStatusQuestions& questions, std::string_view owner);

// A method call, little-endian, whose arguments are all strings. Every call goes out with
// NO_AUTO_START: a question about a service that is not running must never make the bus daemon
// start it.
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
// The address of that socket alone, escaped as bus addresses are.
std::string BusAddress(const TBusSocket& socket);
