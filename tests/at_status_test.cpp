#include "platform/accessibility/status/at_status.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/accessibility/status/at_status_watch.h"

namespace {

// The serials of the client's questions, as the readers are given them.
constexpr TAtStatusQuestions kQuestions{1, 2, 3, 4, 5};
// The status service's unique name on the test's buses, and another client's.
constexpr std::string_view kOwner = ":1.0";
constexpr std::string_view kOther = ":1.99";

// Messages as a bus sends them, in either byte order, written independently of the client's own
// writer.
class TMessage {
 public:
  explicit TMessage(bool big) : big_(big) {}
  TMessage& Byte(uint8_t value) {
    out_.push_back(value);
    return *this;
  }
  // Pads with zeros to a multiple of n, counted from the start of this buffer. A body built in a
  // buffer of its own is still aligned rightly once appended, because Message puts it at a
  // multiple of 8.
  TMessage& Align(size_t n) {
    while (out_.size() % n != 0) out_.push_back(0);
    return *this;
  }
  TMessage& U32(uint32_t value) {
    Align(4);
    // For 0x01020304 the shifts run 24, 16, 8, 0 in big-endian order and give 01 02 03 04; in
    // little-endian order they run 0, 8, 16, 24 and give 04 03 02 01.
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(value >> (big_ ? 24 - 8 * i : 8 * i)));
    return *this;
  }
  // The length leaves out the closing zero that Text adds: "ab" has length 2 but takes 4 + 3
  // bytes.
  TMessage& String(std::string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    return Text(text);
  }
  // Unlike a string, a signature has a length of one byte and so needs no alignment.
  TMessage& Signature(std::string_view text) {
    Byte(static_cast<uint8_t>(text.size()));
    return Text(text);
  }
  TMessage& Text(std::string_view text) {
    out_.insert(out_.end(), text.begin(), text.end());
    return Byte(0);
  }
  // Handed out by reference so that lengths known only later can be written over their
  // placeholders.
  std::vector<uint8_t>& Bytes() { return out_; }

 private:
  bool big_;
  std::vector<uint8_t> out_;
};

struct TField {
  uint8_t code;
  char type;  // 'o', 's', 'g' or 'u'; 'r': text is the field's type, written with no value
  std::string text;
  // Used by type 'u' alone; the other types take their value from text.
  uint32_t number = 0;
};

// A whole message: fixed header, fields, then the body written by the function given.
template <typename TBody>
std::vector<uint8_t> Message(bool big, uint8_t type, const std::vector<TField>& fields,
                             TBody writeBody) {
  // The body is written first because the header before it must hold its length.
  TMessage body(big);
  writeBody(body);
  TMessage message(big);
  // The fixed header starts with the byte order, the message type (1 a call, 2 a reply, 3 an
  // error, 4 a signal), no flags and protocol version 1.
  message.Byte(big ? 'B' : 'l').Byte(type).Byte(0).Byte(1);
  // The body's length, a serial of 77 and a placeholder at offset 12 for the length of the fields.
  message.U32(static_cast<uint32_t>(body.Bytes().size())).U32(77).U32(0);
  for (const TField& field : fields) {
    // Each field is a structure, and D-Bus starts structures at a multiple of 8.
    message.Align(8).Byte(field.code);
    // Breaks the field off after its type, which lets a test write a type that no value could
    // follow.
    if (field.type == 'r') {
      message.Signature(field.text);
      continue;
    }
    // The field's value is a variant, so its one-letter type goes before it. Types 'o' and 's' are
    // laid out alike and share the last branch.
    message.Signature(std::string(1, field.type));
    if (field.type == 'u') {
      message.U32(field.number);
    } else if (field.type == 'g') {
      message.Signature(field.text);
    } else {
      message.String(field.text);
    }
  }
  // The fields' length, in the message's own byte order.
  TMessage length(big);
  // Taken before the padding below, which the protocol does not count. For Reply(false, 3, "b", 1)
  // the buffer holds 45 bytes here, so the length is 29; the padding then takes it to 48, and with
  // the body of 8 the message is 56 bytes long.
  length.U32(static_cast<uint32_t>(message.Bytes().size() - 16));
  std::copy(length.Bytes().begin(), length.Bytes().end(), message.Bytes().begin() + 12);
  message.Align(8);
  std::vector<uint8_t> out = message.Bytes();
  out.insert(out.end(), body.Bytes().begin(), body.Bytes().end());
  return out;
}

std::vector<uint8_t> Reply(bool big, uint32_t serial, std::string_view type, uint32_t value,
                           std::string_view sender = kOwner) {
  return Message(big, 2, {{5, 'u', "", serial}, {8, 'g', "v"}, {7, 's', std::string(sender)}},
                 [&](TMessage& body) { body.Signature(type).U32(value); });
}

// A reply of one string, as GetNameOwner, GetAddress and Hello return.
std::vector<uint8_t> TextReply(uint32_t serial, std::string_view text, std::string_view sender) {
  return Message(false, 2, {{5, 'u', "", serial}, {8, 'g', "s"}, {7, 's', std::string(sender)}},
                 [&](TMessage& body) { body.String(text); });
}

std::vector<uint8_t> Error(uint32_t serial, std::string_view sender) {
  return Message(false, 3,
                 {{5, 'u', "", serial},
                  {4, 's', "org.freedesktop.DBus.Error.ServiceUnknown"},
                  {7, 's', std::string(sender)}},
                 [](TMessage&) {});
}

// The bus daemon's word that the status service's name has a new owner ("" for none).
std::vector<uint8_t> OwnerChanged(std::string_view name, std::string_view now,
                                  std::string_view sender = "org.freedesktop.DBus") {
  return Message(false, 4,
                 {{1, 'o', "/org/freedesktop/DBus"},
                  {2, 's', "org.freedesktop.DBus"},
                  {3, 's', "NameOwnerChanged"},
                  {8, 'g', "sss"},
                  {7, 's', std::string(sender)}},
                 [&](TMessage& body) { body.String(name).String(":1.0").String(now); });
}

struct TProperty {
  std::string name;
  std::string type;  // "b", or another type that Changed knows how to write
  uint32_t value = 0;
  int depth = 0;  // for "v": how many variants hold the boolean
};

std::vector<uint8_t> Changed(bool big, const std::vector<TProperty>& properties,
                             std::string_view interface = "org.a11y.Status",
                             std::string_view path = "/org/a11y/bus",
                             std::string_view member = "PropertiesChanged",
                             std::string_view sender = kOwner, std::string_view destination = "") {
  std::vector<TField> fields = {{1, 'o', std::string(path)},
                                {2, 's', "org.freedesktop.DBus.Properties"},
                                {3, 's', std::string(member)},
                                {8, 'g', "sa{sv}as"},
                                {7, 's', std::string(sender)}};
  if (!destination.empty()) fields.push_back({6, 's', std::string(destination)});
  return Message(big, 4, fields, [&](TMessage& body) {
    body.String(interface);
    body.U32(0);  // the array's length, set below
    const size_t lengthAt = body.Bytes().size() - 4;
    body.Align(8);
    const size_t start = body.Bytes().size();
    for (const TProperty& property : properties) {
      body.Align(8).String(property.name).Signature(property.type);
      if (property.type == "b") {
        body.U32(property.value);
      } else if (property.type == "s") {
        body.String("text");
      } else if (property.type == "a{sv}") {
        body.U32(0).Align(8);
      } else if (property.type == "v") {
        for (int i = 1; i < property.depth; ++i) body.Signature("v");
        body.Signature("b").U32(property.value);
      } else if (property.type == "(yv)") {
        body.Align(8).Byte(1).Signature("u").U32(5);
      }
    }
    TMessage length(big);
    length.U32(static_cast<uint32_t>(body.Bytes().size() - start));
    std::copy(length.Bytes().begin(), length.Bytes().end(),
              body.Bytes().begin() + static_cast<ptrdiff_t>(lengthAt));
    body.U32(16).String("Invalidated");  // an array of one string
  });
}

// Gives isEnabled, then screenReaderEnabled, with "-" for one the message says nothing about, so
// "false/-" differs from "-/-".
std::string Describe(const TAtStatusReading& reading) {
  const auto one = [](const std::optional<bool>& value) {
    return value ? (*value ? std::string("true") : std::string("false")) : std::string("-");
  };
  return one(reading.isEnabled) + "/" + one(reading.screenReaderEnabled);
}

std::string Read(const std::vector<uint8_t>& message) {
  return Describe(ReadAtStatusMessage(message, kQuestions, kOwner));
}

TEST(AtStatus, ReadsTheRepliesAndTheChangesInBothByteOrders) {
  struct Case {
    const char* what;
    std::vector<uint8_t> (*message)(bool big);
    std::string reading;
  };
  const std::vector<Case> cases = {
      {"IsEnabled true", [](bool big) { return Reply(big, 3, "b", 1); }, "true/-"},
      {"IsEnabled false", [](bool big) { return Reply(big, 3, "b", 0); }, "false/-"},
      {"ScreenReaderEnabled true", [](bool big) { return Reply(big, 4, "b", 1); }, "-/true"},
      {"ScreenReaderEnabled false", [](bool big) { return Reply(big, 4, "b", 0); }, "-/false"},
      // What says nothing clear about a question says that nothing is active.
      {"a reply that is no boolean", [](bool big) { return Reply(big, 3, "u", 1); }, "false/-"},
      {"a boolean that is neither", [](bool big) { return Reply(big, 4, "b", 2); }, "-/false"},
      {"an error",
       [](bool big) {
         return Message(
             big, 3,
             {{5, 'u', "", 3}, {4, 's', "org.freedesktop.DBus.Error.Failed"}, {7, 's', ":1.0"}},
             [](TMessage&) {});
       },
       "false/-"},
      {"the reply to Hello", [](bool big) { return Reply(big, 1, "b", 1); }, "-/-"},
      {"a reply to no question", [](bool big) { return Reply(big, 0, "b", 1); }, "-/-"},
      {"IsEnabled turned on",
       [](bool big) {
         return Changed(big, {{"IsEnabled", "b", 1}});
       },
       "true/-"},
      {"both changed",
       [](bool big) {
         return Changed(big, {{"ScreenReaderEnabled", "b", 1}, {"IsEnabled", "b", 0}});
       },
       "false/true"},
      {"among other properties of other types",
       [](bool big) {
         return Changed(big, {{"Other", "s"},
                              {"Nested", "a{sv}"},
                              {"Pair", "(yv)"},
                              {"Deep", "v", 1, 30},
                              {"ScreenReaderEnabled", "b", 1}});
       },
       "-/true"},
      {"our name with another type",
       [](bool big) {
         return Changed(big, {{"IsEnabled", "s"}});
       },
       "-/-"},
      {"another interface's change",
       [](bool big) {
         return Changed(big, {{"IsEnabled", "b", 1}}, "org.other.Status");
       },
       "-/-"},
      {"another object's change",
       [](bool big) {
         return Changed(big, {{"IsEnabled", "b", 1}}, "org.a11y.Status", "/other");
       },
       "-/-"},
      {"another signal",
       [](bool big) {
         return Changed(big, {{"IsEnabled", "b", 1}}, "org.a11y.Status", "/org/a11y/bus",
                        "NameAcquired");
       },
       "-/-"},
      {"a change to a value that is no boolean",
       [](bool big) {
         return Changed(big, {{"IsEnabled", "b", 7}});
       },
       "-/-"},
  };
  for (const Case& c : cases) {
    for (const bool big : {false, true}) {
      EXPECT_EQ(Read(c.message(big)), c.reading) << c.what << (big ? ", big-endian" : "");
    }
  }
}

// The bus daemon stamps each message with its sender's unique name: the service is believed only
// from the owner of its name, the bus only from itself, whatever the message says of itself.
TEST(AtStatus, BelievesTheServiceOnlyFromItsOwnerAndTheBusOnlyFromItself) {
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    std::string reading;
  };
  const auto describe = [](const TAtStatusReading& r) {
    std::string out = Describe(r);
    if (r.owner)
      out += std::string(r.ownerChanged ? " owner changed to '" : " owner '") + *r.owner + "'";
    if (r.address) out += " address '" + *r.address + "'";
    if (r.hello) out += " hello";
    return out;
  };
  const std::vector<Case> cases = {
      {"the owner's change", Changed(false, {{"IsEnabled", "b", 1}}), "true/-"},
      {"another client's change, broadcast",
       Changed(false, {{"IsEnabled", "b", 1}}, "org.a11y.Status", "/org/a11y/bus",
               "PropertiesChanged", kOther),
       "-/-"},
      {"another client's change, sent straight to us",
       Changed(false, {{"ScreenReaderEnabled", "b", 1}}, "org.a11y.Status", "/org/a11y/bus",
               "PropertiesChanged", kOther, ":1.7"),
       "-/-"},
      {"a change with no sender at all",
       Message(false, 4,
               {{1, 'o', "/org/a11y/bus"},
                {2, 's', "org.freedesktop.DBus.Properties"},
                {3, 's', "PropertiesChanged"},
                {8, 'g', "sa{sv}as"}},
               [](TMessage& body) { body.String("org.a11y.Status").U32(0).Align(8).U32(0); }),
       "-/-"},
      {"a reply from another client", Reply(false, 3, "b", 1, kOther), "-/-"},
      {"the bus's error for a service it did not start", Error(4, "org.freedesktop.DBus"),
       "-/false"},
      {"an error from another client", Error(3, kOther), "-/-"},
      {"the bus names the owner", TextReply(2, ":1.5", "org.freedesktop.DBus"), "-/- owner ':1.5'"},
      {"the bus says nobody owns it", Error(2, "org.freedesktop.DBus"), "-/- owner ''"},
      {"another client names an owner", TextReply(2, ":1.5", kOther), "-/-"},
      {"the bus says the owner changed", OwnerChanged("org.a11y.Bus", ":1.8"),
       "-/- owner changed to ':1.8'"},
      {"the bus says the owner left", OwnerChanged("org.a11y.Bus", ""), "-/- owner changed to ''"},
      {"another name's owner changed", OwnerChanged("org.other", ":1.8"), "-/-"},
      {"another client says the owner changed", OwnerChanged("org.a11y.Bus", ":1.8", kOther),
       "-/-"},
      {"the owner gives the bus's address", TextReply(5, "unix:path=/run/a11y", kOwner),
       "-/- address 'unix:path=/run/a11y'"},
      {"another client gives an address", TextReply(5, "unix:path=/tmp/evil", kOther), "-/-"},
      {"the owner will not say", Error(5, kOwner), "-/- address ''"},
      {"the bus answers Hello", TextReply(1, ":1.3", "org.freedesktop.DBus"), "-/- hello"},
      {"another client answers Hello", TextReply(1, ":1.3", kOther), "-/-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(ReadAtStatusMessage(c.message, kQuestions, kOwner)), c.reading) << c.what;
  }
  // Before the owner is known, nothing the service would say is believed.
  EXPECT_EQ(Describe(ReadAtStatusMessage(Changed(false, {{"IsEnabled", "b", 1}}), kQuestions, "")),
            "-/-");
}

TEST(AtStatus, MalformedMessagesSayNothing) {
  const std::vector<uint8_t> reply = Reply(false, 3, "b", 1);
  const std::vector<uint8_t> changed = Changed(true, {{"IsEnabled", "b", 1}});
  for (const auto* whole : {&reply, &changed}) {
    ASSERT_EQ(Read(*whole), "true/-");
    for (size_t size = 0; size < whole->size(); ++size) {
      const std::vector<uint8_t> cut(whole->begin(), whole->begin() + static_cast<ptrdiff_t>(size));
      EXPECT_EQ(Read(cut), "-/-") << size;
    }
    std::vector<uint8_t> longer = *whole;
    longer.push_back(0);
    EXPECT_EQ(Read(longer), "-/-");
  }

  // One byte or word changed at a time, to what a hostile peer would choose: no change may read
  // past the message (the sanitizers' builds say so) or hang.
  for (const auto* whole : {&reply, &changed}) {
    for (size_t at = 0; at < whole->size(); ++at) {
      for (const uint8_t value :
           {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
        std::vector<uint8_t> changedByte = *whole;
        changedByte[at] = value;
        Read(changedByte);
      }
      if (at % 4 == 0 && at + 4 <= whole->size()) {
        std::vector<uint8_t> hostile = *whole;
        std::memset(&hostile[at], 0xFF, 4);
        Read(hostile);
      }
    }
  }

  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    std::string reading = "-/-";
  };
  std::vector<uint8_t> badOrder = reply;
  badOrder[0] = 'x';
  std::vector<uint8_t> badVersion = reply;
  badVersion[3] = 2;
  // The sender's name, the reply's last field, made to say it runs on for 4 GiB.
  std::vector<uint8_t> fieldTooLong = reply;
  for (size_t at = 4; at + 4 <= fieldTooLong.size(); ++at) {
    if (std::memcmp(&fieldTooLong[at], ":1.0", 4) == 0) {
      std::memset(&fieldTooLong[at - 4], 0xFF, 4);
      break;
    }
  }
  const std::vector<Case> cases = {
      {"no byte order", badOrder},
      {"another protocol version", badVersion},
      {"a field's string longer than the message", fieldTooLong},
      {"a signature field that is not one",
       Message(false, 2, {{5, 'u', "", 3}, {8, 's', "v"}},
               [](TMessage& body) { body.Signature("b").U32(1); })},
      {"a reply of a variant in a variant",
       Message(false, 2, {{5, 'u', "", 3}, {8, 'g', "v"}, {7, 's', ":1.0"}},
               [](TMessage& body) { body.Signature("v").Signature("b").U32(1); }),
       "false/-"},
      {"a change nested past the protocol's depth",
       Changed(false, {{"Other", "v", 0, 200}, {"IsEnabled", "b", 1}})},
      {"an unknown field of a type with no end",
       Message(false, 2, {{5, 'u', "", 3}, {8, 'g', "v"}, {42, 'r', "((((("}},
               [](TMessage& body) { body.Signature("b").U32(1); })},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.message), c.reading) << c.what;

  // A change whose array says it is longer than the message, though not than the protocol's
  // limit: the array's length follows the interface's name.
  std::vector<uint8_t> longArray = Changed(false, {{"IsEnabled", "b", 1}});
  for (size_t at = 0; at + 15 <= longArray.size(); ++at) {
    if (std::memcmp(&longArray[at], "org.a11y.Status", 15) == 0) {
      longArray[(at + 16 + 3) / 4 * 4 + 1] = 0x10;
      break;
    }
  }
  EXPECT_EQ(Read(longArray), "-/-");

  // Bytes that are no message at all, in a fixed sequence.
  uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> garbage(16 + round % 200);
    for (uint8_t& byte : garbage) {
      state = state * 1103515245 + 12345;
      byte = static_cast<uint8_t>(state >> 16);
    }
    garbage[0] = round % 2 ? 'l' : 'B';
    garbage[3] = 1;
    Read(garbage);
  }
}

TEST(AtStatus, LengthsComeFromTheFixedHeaderWithinTheProtocolsLimits) {
  const std::vector<uint8_t> reply = Reply(true, 3, "b", 1);
  EXPECT_EQ(AtStatusMessageLength(reply), reply.size());
  // One byte short of the fixed header there is no telling how long the message is.
  EXPECT_EQ(AtStatusMessageLength({reply.data(), 15}), std::nullopt);
  std::vector<uint8_t> huge = reply;
  std::memset(&huge[4], 0xFF, 4);  // a body of 4 GiB
  EXPECT_EQ(AtStatusMessageLength(huge), std::nullopt);
  std::vector<uint8_t> large = reply;
  large[4] = 0x00;
  large[5] = 0x10;  // a body of 1 MiB: allowed, and longer than the client keeps
  // The length is only what the header announces, as the vector itself has not grown: the body's 8
  // becomes 0x00100008, so 1048584, and with the 48 bytes before it 1048632.
  const std::optional<uint64_t> length = AtStatusMessageLength(large);
  ASSERT_TRUE(length.has_value());
  // Such a message still gets a length rather than nothing, which is what lets a client read past
  // it and go on.
  EXPECT_GT(*length, kAtStatusMaxMessage);
}

TEST(AtStatus, WritesMethodCallsAsTheBusReadsThem) {
  constexpr std::string_view arguments[] = {"org.a11y.Status", "IsEnabled"};
  const std::string call = AtStatusMethodCall(3, "org.a11y.Bus", "/org/a11y/bus",
                                              "org.freedesktop.DBus.Properties", "Get", arguments);
  const std::vector<uint8_t> expected =
      Message(false, 1,
              {{1, 'o', "/org/a11y/bus"},
               {2, 's', "org.freedesktop.DBus.Properties"},
               {3, 's', "Get"},
               {6, 's', "org.a11y.Bus"},
               {8, 'g', "ss"}},
              [](TMessage& body) { body.String("org.a11y.Status").String("IsEnabled"); });
  std::vector<uint8_t> written(call.begin(), call.end());
  written[8] = 77;  // the builder's serial
  EXPECT_EQ(written[2], 2) << "sent without NO_AUTO_START: the bus would start the service";
  written[2] = 0;
  EXPECT_EQ(written, expected);

  const std::string hello = AtStatusMethodCall(1, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "Hello");
  const std::vector<uint8_t> helloBytes(hello.begin(), hello.end());
  EXPECT_EQ(AtStatusMessageLength(helloBytes), hello.size());
  EXPECT_EQ(hello.find("\x08\x01g"), std::string::npos)
      << "a call without arguments has no signature";
}

TEST(AtStatus, FindsTheSessionBusSocketInItsAddress) {
  struct Case {
    std::string address;
    std::optional<std::string> name;
    bool abstract = false;
  };
  const std::string longPath = "/" + std::string(120, 'x');
  const std::vector<Case> cases = {
      {"unix:path=/run/user/1000/bus", "/run/user/1000/bus"},
      {"unix:abstract=/tmp/dbus-Ab12,guid=0123456789abcdef", "/tmp/dbus-Ab12", true},
      {"unix:guid=01,path=/tmp/a", "/tmp/a"},
      {"tcp:host=localhost,port=1;unix:path=/tmp/second", "/tmp/second"},
      {"unix:path=/tmp/with%20space%2c", "/tmp/with space,"},
      {"unix:path=/tmp/bad%2", std::nullopt},
      {"unix:path=/tmp/bad%zz", std::nullopt},
      {"unix:path=/tmp/nul%00", std::nullopt},
      {"unix:path=", std::nullopt},
      {"unix:path=/a,abstract=/b", std::nullopt},
      {"unix:path=" + longPath, std::nullopt},
      {"unix:tmpdir=/tmp", std::nullopt},
      {"autolaunch:", std::nullopt},
      {"", std::nullopt},
      {";;", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<TBusSocket> socket = ParseBusAddress(c.address);
    ASSERT_EQ(socket.has_value(), c.name.has_value()) << c.address;
    if (!socket) continue;
    EXPECT_EQ(socket->name, *c.name) << c.address;
    EXPECT_EQ(socket->abstract, c.abstract) << c.address;
    // The socket's own address, as the bridge is given it, leads back to the same socket.
    const std::optional<TBusSocket> again = ParseBusAddress(BusAddress(*socket));
    ASSERT_TRUE(again.has_value()) << BusAddress(*socket);
    EXPECT_EQ(again->name, socket->name);
    EXPECT_EQ(again->abstract, socket->abstract);
  }
  EXPECT_EQ(BusAddress({"/tmp/with space,;=", false}), "unix:path=/tmp/with%20space%2c%3b%3d");
}

// A call as the client wrote it: its serial, flags, member, destination and string arguments.
struct TCall {
  uint32_t serial = 0;
  uint8_t flags = 0;
  std::string member;
  std::string destination;
  std::vector<std::string> arguments;
};

// Splits what the client wrote into its calls (little-endian, as it writes them), read with no
// help from the client's own code.
std::vector<TCall> ParseCalls(std::string_view bytes) {
  std::vector<TCall> calls;
  if (bytes.substr(0, 7) == "BEGIN\r\n") bytes.remove_prefix(7);
  const auto u32 = [&bytes](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  };
  while (bytes.size() >= 16) {
    TCall call;
    call.flags = static_cast<uint8_t>(bytes[2]);
    call.serial = u32(8);
    const size_t fieldsEnd = 16 + u32(12);
    const size_t bodyStart = (fieldsEnd + 7) / 8 * 8;
    const size_t end = bodyStart + u32(4);
    if (end > bytes.size()) break;
    size_t at = 16;
    while (at < fieldsEnd) {
      at = (at + 7) / 8 * 8;
      const uint8_t code = static_cast<uint8_t>(bytes[at]);
      const char type = bytes[at + 2];
      at += 4;  // the code, the signature's length, its one letter and its zero
      if (type == 'g') {
        at += static_cast<uint8_t>(bytes[at]) + 2;
        continue;
      }
      at = (at + 3) / 4 * 4;
      const uint32_t length = u32(at);
      const std::string text(bytes.substr(at + 4, length));
      at += 4 + length + 1;
      if (code == 3) call.member = text;
      if (code == 6) call.destination = text;
    }
    for (at = bodyStart; at < end;) {
      at = (at + 3) / 4 * 4;
      const uint32_t length = u32(at);
      call.arguments.emplace_back(bytes.substr(at + 4, length));
      at += 4 + length + 1;
    }
    calls.push_back(call);
    bytes.remove_prefix(end);
  }
  return calls;
}

const TCall* Find(const std::vector<TCall>& calls, std::string_view member,
                  std::string_view argument = {}) {
  for (const TCall& call : calls) {
    if (call.member == member &&
        (argument.empty() ||
         std::find(call.arguments.begin(), call.arguments.end(), argument) != call.arguments.end()))
      return &call;
  }
  return nullptr;
}

constexpr const char* kAuthOk = "OK 0123456789abcdef0123456789abcdef\r\n";
constexpr std::string_view kBus = "org.freedesktop.DBus";

// A bus of the test's own on a Unix socket: takes its clients one at a time, answers their
// handshake as the test says, and hands the rest of the conversation to the test. Made as
// another user when given one, for a bus the client must not trust.
class TFakeBus {
 public:
  explicit TFakeBus(std::optional<uid_t> owner = std::nullopt) {
    if (owner) {
      EXPECT_EQ(seteuid(*owner), 0);
    }
    char pattern[] = "/tmp/onirka-bus-XXXXXX";
    directory_ = mkdtemp(pattern);
    path_ = directory_ + "/bus";
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 8), 0);
    if (owner) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }
  ~TFakeBus() {
    if (client_ >= 0) close(client_);
    close(listener_);
    unlink(path_.c_str());
    rmdir(directory_.c_str());
  }
  TBusSocket Socket() const { return {path_, false}; }
  std::string Address() const { return "unix:path=" + path_; }

  // Takes the next client and reads its credentials line; answers it with the line given.
  std::string Accept(const std::string& answer) {
    if (client_ >= 0) close(client_);
    client_ = accept(listener_, nullptr, nullptr);
    std::string line;
    char c = 0;
    while (line.find("\r\n") == std::string::npos && recv(client_, &c, 1, 0) == 1) line += c;
    Send(answer);
    return line;
  }
  void Send(const std::string& bytes) {
    (void)!send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void Send(const std::vector<uint8_t>& bytes) { Send(std::string(bytes.begin(), bytes.end())); }
  // The client's calls, read until one named `member` (with the argument given) has come, or the
  // client has gone.
  std::vector<TCall> ReadCalls(std::string_view member = "Get",
                               std::string_view argument = "ScreenReaderEnabled") {
    char chunk[4096];
    while (Find(ParseCalls(bytes_), member, argument) == nullptr) {
      const ssize_t got = recv(client_, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      bytes_.append(chunk, static_cast<size_t>(got));
    }
    std::vector<TCall> calls = ParseCalls(bytes_);
    bytes_.clear();
    return calls;
  }
  // Serves one client as an accessibility bus does: takes it in and answers its Hello. False
  // when the client left before (one that gave up waiting on an earlier try).
  bool ServeHello() {
    if (Accept(kAuthOk).empty()) return false;
    const TCall* hello = nullptr;
    const std::vector<TCall> calls = ReadCalls("Hello", {});
    hello = Find(calls, "Hello");
    if (hello == nullptr) return false;
    Send(TextReply(hello->serial, ":1.3", kBus));
    return true;
  }

 private:
  std::string directory_;
  std::string path_;
  int listener_ = -1;
  int client_ = -1;
  std::string bytes_;
};

// Measured on the steady clock, which changes to the system's time do not move.
int64_t MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// Polls for a condition for at most the time given.
bool Within(int ms, const std::function<bool()>& condition) {
  const auto start = std::chrono::steady_clock::now();
  while (!condition()) {
    if (MsSince(start) > ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

uid_t AnotherUser() {
  uid_t uid = 61000;
  while (getpwuid(uid) != nullptr) ++uid;
  return uid;
}

TEST(AtStatusWatch, AsksWithoutStartingAnythingAndBelievesOnlyTheServiceItself) {
  TFakeBus bus;
  TFakeBus accessibilityBus;
  std::atomic<int> ready{0};
  TAtStatusWatch watch(bus.Socket(), [&ready] { ++ready; });
  const std::string credentials = bus.Accept(kAuthOk);
  std::string uid;
  for (const char digit : std::to_string(getuid())) {
    static constexpr char kHex[] = "0123456789abcdef";
    uid += kHex[static_cast<unsigned char>(digit) >> 4];
    uid += kHex[digit & 0xF];
  }
  EXPECT_EQ(credentials, std::string("\0AUTH EXTERNAL ", 15) + uid + "\r\n");
  std::vector<TCall> calls = bus.ReadCalls();
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(calls[0].member, "Hello");
  for (const TCall& call : calls)
    EXPECT_EQ(call.flags & 2, 2) << call.member << " may start a service";
  const TCall* owner = Find(calls, "GetNameOwner", "org.a11y.Bus");
  const TCall* isEnabled = Find(calls, "Get", "IsEnabled");
  const TCall* screenReader = Find(calls, "Get", "ScreenReaderEnabled");
  ASSERT_TRUE(owner && isEnabled && screenReader);
  EXPECT_LT(Find(calls, "AddMatch")->serial, isEnabled->serial) << "the watch starts after asking";
  EXPECT_LT(owner->serial, isEnabled->serial);

  // A message longer than the watch keeps is read past; then the answers, split across writes
  // as a stream may come.
  bus.Send(Message(false, 4, {{1, 'o', "/elsewhere"}},
                   [](TMessage& body) { body.Bytes().resize(200000, 'x'); }));
  std::vector<uint8_t> answers = TextReply(owner->serial, std::string(kOwner), kBus);
  for (const auto& part :
       {Reply(false, isEnabled->serial, "b", 0), Reply(true, screenReader->serial, "b", 0)}) {
    answers.insert(answers.end(), part.begin(), part.end());
  }
  bus.Send(std::vector<uint8_t>(answers.begin(), answers.begin() + 21));
  bus.Send(std::vector<uint8_t>(answers.begin() + 21, answers.end()));
  EXPECT_FALSE(watch.WaitForAnswer(5000));

  // Any other client can send a signal of the service's shape, to everyone or to us alone.
  bus.Send(Changed(false, {{"ScreenReaderEnabled", "b", 1}}, "org.a11y.Status", "/org/a11y/bus",
                   "PropertiesChanged", kOther));
  bus.Send(Changed(false, {{"IsEnabled", "b", 1}}, "org.a11y.Status", "/org/a11y/bus",
                   "PropertiesChanged", kOther, ":1.7"));
  EXPECT_FALSE(Within(300, [&watch] { return watch.Active(); })) << "believed another client";

  // The service itself: the watch asks where its bus is, and checks that bus answers.
  bus.Send(Changed(false, {{"ScreenReaderEnabled", "b", 1}}));
  calls = bus.ReadCalls("GetAddress", {});
  const TCall* address = Find(calls, "GetAddress");
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->destination, "org.a11y.Bus");
  EXPECT_EQ(address->flags & 2, 2);
  EXPECT_TRUE(watch.Active());
  EXPECT_EQ(ready, 0) << "ready before the accessibility bus answered";
  bus.Send(TextReply(address->serial, accessibilityBus.Address() + ",guid=0123", kOwner));
  ASSERT_TRUE(accessibilityBus.ServeHello());
  EXPECT_TRUE(Within(5000, [&ready] { return ready == 1; }));
  EXPECT_EQ(watch.ReadyBus(), accessibilityBus.Address());
}

TEST(AtStatusWatch, FollowsTheServiceWhenItComesLater) {
  TFakeBus bus;
  TAtStatusWatch watch(bus.Socket(), [] {});
  bus.Accept(kAuthOk);
  std::vector<TCall> calls = bus.ReadCalls();
  const TCall* owner = Find(calls, "GetNameOwner");
  ASSERT_NE(owner, nullptr);
  // Nobody runs it: the bus says so, and the reads that the bus did not start it for fail.
  bus.Send(Error(owner->serial, kBus));
  bus.Send(Error(Find(calls, "Get", "IsEnabled")->serial, kBus));
  bus.Send(Error(Find(calls, "Get", "ScreenReaderEnabled")->serial, kBus));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(watch.WaitForAnswer(5000));
  EXPECT_LT(MsSince(start), 4000) << "no answer while nobody runs the service";

  // It starts: the watch asks the newcomer.
  bus.Send(OwnerChanged("org.a11y.Bus", ":1.6"));
  calls = bus.ReadCalls();
  const TCall* isEnabled = Find(calls, "Get", "IsEnabled");
  ASSERT_NE(isEnabled, nullptr);
  bus.Send(Reply(false, isEnabled->serial, "b", 1, ":1.6"));
  EXPECT_TRUE(Within(5000, [&watch] { return watch.Active(); }));
}

TEST(AtStatusWatch, AnAccessibilityBusThatDoesNotAnswerIsTriedAgainLater) {
  TFakeBus accessibilityBus;
  std::atomic<int> ready{0};
  // The bus given in the environment: wanted at once, and no session bus is asked.
  TAtStatusWatch watch(
      TBusSocket{}, [&ready] { ++ready; }, accessibilityBus.Address());
  EXPECT_TRUE(watch.Active());
  // Taken in by the kernel, never answered: the first check gives up within its bound.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(watch.WaitForAnswer(5000));
  EXPECT_LT(MsSince(start), 4000);
  EXPECT_EQ(ready, 0);
  // The bus comes back: a later check finds it, past the connections of the checks that gave up.
  bool served = false;
  for (int i = 0; i < 5 && !served; ++i) served = accessibilityBus.ServeHello();
  ASSERT_TRUE(served);
  EXPECT_TRUE(Within(5000, [&ready] { return ready == 1; }));
  EXPECT_EQ(watch.ReadyBus(), accessibilityBus.Address());

  // A watch in the middle of such a check ends at once.
  TFakeBus silent;
  const auto ending = std::chrono::steady_clock::now();
  {
    TAtStatusWatch stuck(
        TBusSocket{}, [] {}, silent.Address());
  }
  EXPECT_LT(MsSince(ending), 1000) << "ending the watch waited on the accessibility bus";
}

// Each bus answers as a live one would, with a screen reader on: only the kernel's word on who
// runs it keeps the watch from believing it.
TEST(AtStatusWatch, ABusOfAnotherUserIsNotAsked) {
  if (geteuid() != 0) GTEST_SKIP() << "a bus of another user takes root to make";
  TFakeBus session(AnotherUser());
  TFakeBus accessibilityBus(AnotherUser());
  std::atomic<int> ready{0};
  {
    std::thread server([&session] {
      session.Accept(kAuthOk);
      const std::vector<TCall> calls = session.ReadCalls();
      const TCall* owner = Find(calls, "GetNameOwner");
      const TCall* isEnabled = Find(calls, "Get", "IsEnabled");
      if (owner == nullptr || isEnabled == nullptr) return;
      session.Send(TextReply(owner->serial, std::string(kOwner), kBus));
      session.Send(Reply(false, isEnabled->serial, "b", 1));
    });
    TAtStatusWatch watch(session.Socket(), [&ready] { ++ready; });
    EXPECT_FALSE(watch.WaitForAnswer(3000));
    EXPECT_FALSE(watch.Active()) << "believed a session bus of another user";
    server.join();
  }
  std::thread server([&accessibilityBus] { accessibilityBus.ServeHello(); });
  {
    TAtStatusWatch given(
        TBusSocket{}, [&ready] { ++ready; }, accessibilityBus.Address());
    EXPECT_FALSE(given.WaitForAnswer(3000)) << "took an accessibility bus of another user";
  }
  server.join();
  EXPECT_EQ(ready, 0);
}

TEST(AtStatusWatch, ABusThatNeverAnswersDelaysNothing) {
  TFakeBus bus;
  const auto start = std::chrono::steady_clock::now();
  {
    TAtStatusWatch watch(bus.Socket(), [] {});
    bus.Accept(kAuthOk);
    bus.ReadCalls();
    EXPECT_FALSE(watch.WaitForAnswer(200));
    EXPECT_GE(MsSince(start), 200);
  }
  EXPECT_LT(MsSince(start), 2000) << "ending the watch waited on the bus";
}

TEST(AtStatusWatch, ARefusedOrBrokenConversationAnswersNotActive) {
  struct Case {
    const char* what;
    std::string authAnswer;
    std::vector<uint8_t> after;
  };
  std::vector<uint8_t> garbage(64, 0xEE);
  // Apart from its length this reply says true, so a watch that took it in regardless would show
  // up as active.
  std::vector<uint8_t> endless = Reply(false, 3, "b", 1);
  std::memset(&endless[4], 0xFF, 4);
  const std::vector<Case> cases = {
      {"refused", "REJECTED EXTERNAL\r\n", {}},
      {"a line with no end", std::string(600, 'O'), {}},
      {"garbage after the handshake", "OK 01\r\n", garbage},
      {"a message longer than the protocol allows", "OK 01\r\n", endless},
  };
  for (const Case& c : cases) {
    TFakeBus bus;
    std::atomic<int> calls{0};
    TAtStatusWatch watch(bus.Socket(), [&calls] { ++calls; });
    bus.Accept(c.authAnswer);
    // A case without further bytes is over at the handshake, so no calls are waited for.
    if (!c.after.empty()) {
      bus.ReadCalls();
      bus.Send(c.after);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(watch.WaitForAnswer(5000)) << c.what;
    // Less than the 5000 ms timeout, so the false has to come from the watch ending the
    // conversation and not from the wait running out.
    EXPECT_LT(MsSince(start), 4000) << c.what << ": the watch did not give up";
    EXPECT_EQ(calls, 0) << c.what;
  }
}

TEST(AtStatusWatch, NoSessionBusWithoutAnAddressOrAnOwnSocket) {
  const char* savedAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
  // Copied before the first setenv, which may invalidate what getenv returned. The pointers are
  // used later only to tell whether a variable was set, so that an empty one is not taken for a
  // missing one.
  const std::string address = savedAddress ? savedAddress : "";
  const std::string runtime = savedRuntime ? savedRuntime : "";

  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/x", 1);
  ASSERT_TRUE(TAtStatusWatch::SessionBus().has_value());
  EXPECT_TRUE(TAtStatusWatch::SessionBus()->abstract);
  setenv("DBUS_SESSION_BUS_ADDRESS", "autolaunch:", 1);
  EXPECT_FALSE(TAtStatusWatch::SessionBus().has_value()) << "nothing may be launched";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // XDG_RUNTIME_DIR is tried with the bus address unset, first with a directory that holds no
  // socket.
  setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  EXPECT_FALSE(TAtStatusWatch::SessionBus().has_value());
  {
    TFakeBus bus;  // its socket is .../bus in a directory of its own
    // Cuts the 4 characters of "/bus" off the path to leave the directory.
    const std::string directory = bus.Socket().name.substr(0, bus.Socket().name.size() - 4);
    setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
    ASSERT_TRUE(TAtStatusWatch::SessionBus().has_value());
    EXPECT_EQ(TAtStatusWatch::SessionBus()->name, bus.Socket().name);
  }

  // Needs no other branch: if the variable was not set before, the unsetenv above has already left
  // it so.
  if (savedAddress) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  if (savedRuntime) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
