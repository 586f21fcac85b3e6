/*
 * Encodes and decodes the D-Bus messages that ask org.a11y.Status whether assistive technology is
 * on, and does no input or output itself. AtStatusMethodCall builds a call with TWriter. For
 * incoming bytes, AtStatusMessageLength works out the whole size from the fixed header, then
 * ReadAtStatusMessage reads exactly that many bytes through TReader and matches sender and reply
 * serial against the caller's questions and known owner. A malformed header or an unrelated
 * message gives an empty reading. ParseBusAddress and BusAddress turn a bus address into a unix
 * socket name and back. Nothing is remembered between calls, so the caller passes in the serials
 * and the owner each time.
 */
#include "platform/accessibility/status/at_status.h"

#include <sys/un.h>

#include <cstring>
#include <utility>

namespace {

// Message types as the protocol numbers them; type 1, a method call, is only ever written here,
// and an incoming one gives an empty reading.
constexpr uint8_t kMethodReturn = 2;
constexpr uint8_t kError = 3;
constexpr uint8_t kSignal = 4;

// Codes of the header fields. A code that ReadHeader has no case for is stepped over by its type,
// so new or unneeded fields do no harm.
constexpr uint8_t kFieldPath = 1;
constexpr uint8_t kFieldInterface = 2;
constexpr uint8_t kFieldMember = 3;
constexpr uint8_t kFieldReplySerial = 5;
constexpr uint8_t kFieldDestination = 6;
constexpr uint8_t kFieldSender = 7;
constexpr uint8_t kFieldSignature = 8;

// The protocol's own limits: an array of at most 64 MiB, a message of at most 128 MiB, and
// containers nested at most 32 arrays and 32 structures deep.
constexpr uint32_t kMaxArray = 1u << 26;
constexpr uint64_t kMaxMessage = 1u << 27;
// One counter covers arrays and structures together, hence 32 + 32; it also bounds the recursion
// over signatures and values that come from the other side.
constexpr int kMaxDepth = 64;

constexpr std::string_view kStatusInterface = "org.a11y.Status";
constexpr std::string_view kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr std::string_view kChangedSignature = "sa{sv}as";
// The header's flags: a call the bus daemon must not start a service for.
constexpr uint8_t kNoAutoStart = 0x2;

// The alignment of a type's first byte, or 0 for a character that is no type, which callers use as
// the validity test. A variant has 1 because it starts with a signature, an array 4 because it
// starts with its length. For the fixed-size types the alignment is also the size, which SkipValue
// relies on.
size_t Alignment(char type) {
  switch (type) {
    case 'y':
    case 'g':
    case 'v':
      return 1;
    case 'n':
    case 'q':
      return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a':
      return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
      return 8;
    default:
      return 0;
  }
}

// Only these types may be the key of a dictionary entry.
bool Basic(char type) {
  return Alignment(type) != 0 && type != 'v' && type != 'a' && type != '(' && type != '{';
}

// The length of the one complete type the signature begins with, 0 when it begins with none.
// A dictionary entry is a type only as an array's element.
size_t CompleteType(std::string_view signature, int depth, bool element = false) {
  if (signature.empty() || depth > kMaxDepth) return 0;
  const char first = signature[0];
  if (first == 'a') {
    // For "a{sv}as" the inner call measures "{sv}" as 4 and this returns 5, leaving "as" for the
    // caller. Only here is `element` true, so a dictionary entry anywhere else is refused.
    const size_t inner = CompleteType(signature.substr(1), depth + 1, true);
    return inner == 0 ? 0 : inner + 1;
  }
  if (first == '(' || first == '{') {
    if (first == '{' && !element) return 0;
    const char close = first == '(' ? ')' : '}';
    size_t pos = 1;
    int members = 0;
    while (pos < signature.size() && signature[pos] != close) {
      if (first == '{' && members == 0 && !Basic(signature[pos])) return 0;
      const size_t member = CompleteType(signature.substr(pos), depth + 1);
      if (member == 0) return 0;
      pos += member;
      ++members;
    }
    // Refuses a missing closing bracket, an empty structure, and a dictionary entry that is not
    // exactly a key and a value.
    if (pos >= signature.size() || members == 0 || (first == '{' && members != 2)) return 0;
    return pos + 1;
  }
  return Alignment(first) != 0 ? 1 : 0;
}

// A variant and a header field must hold a single value: "as" passes, while "sa{sv}as" fails
// because its first type is only 1 character of 8.
bool OneCompleteType(std::string_view signature) {
  return !signature.empty() && CompleteType(signature, 0) == signature.size();
}

// Reads values at positions counted from the message's start, which is where the protocol's
// alignment is counted from. Every read checks the length left; the first failure sticks.
class TReader {
 public:
  TReader(std::span<const uint8_t> data, bool bigEndian) : data_(data), big_(bigEndian) {}

  // pos_ never exceeds the data's size, since Seek refuses to pass it; the subtractions
  // `data_.size() - pos_` depend on that not to wrap.
  size_t Pos() const { return pos_; }
  bool Seek(size_t pos) {
    if (pos > data_.size()) return false;
    pos_ = pos;
    return true;
  }
  // Rounds up to a multiple of n, which must not be 0: from position 5, Align(8) goes to 8, and
  // from 8 it stays.
  bool Align(size_t n) { return Seek((pos_ + n - 1) / n * n); }
  // Compares with what is left before adding, so that a huge n cannot overflow the position.
  bool Skip(uint64_t n) { return n <= data_.size() - pos_ && Seek(pos_ + static_cast<size_t>(n)); }

  bool Byte(uint8_t& value) {
    if (pos_ >= data_.size()) return false;
    value = data_[pos_++];
    return true;
  }
  bool U32(uint32_t& value) {
    if (!Align(4) || data_.size() - pos_ < 4) return false;
    const uint8_t* p = &data_[pos_];
    value = big_ ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                 : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    pos_ += 4;
    return true;
  }
  bool Boolean(bool& value) {
    uint32_t raw = 0;
    if (!U32(raw) || raw > 1) return false;
    value = raw == 1;
    return true;
  }
  // The text is a view into the message, valid only as long as the message's bytes are.
  bool String(std::string_view& value) {
    uint32_t length = 0;
    return U32(length) && Text(length, value);
  }
  bool Signature(std::string_view& value) {
    uint8_t length = 0;
    return Byte(length) && Text(length, value);
  }

  // Steps over one value of the complete type given.
  bool SkipValue(std::string_view type, int depth) {
    if (type.empty() || depth > kMaxDepth) return false;
    const char first = type[0];
    std::string_view text;
    switch (first) {
      case 's':
      case 'o':
        return String(text);
      case 'g':
        return Signature(text);
      case 'v': {
        std::string_view inner;
        // The inner signature comes from the message itself, so it is checked before use; the
        // depth goes on counting, which stops variants nested in variants from recursing without
        // limit.
        return Signature(inner) && OneCompleteType(inner) && SkipValue(inner, depth + 1);
      }
      case 'a': {
        uint32_t length = 0;
        // The length counts the elements but not the padding before the first one, and that
        // padding is there even when the array is empty. So the position is aligned first and then
        // moved by the length, without looking at the elements.
        return U32(length) && length <= kMaxArray && Align(Alignment(type[1])) && Skip(length);
      }
      case '(':
      case '{': {
        if (!Align(8)) return false;
        size_t pos = 1;
        while (type[pos] != ')' && type[pos] != '}') {
          const size_t member = CompleteType(type.substr(pos), depth + 1);
          if (member == 0 || !SkipValue(type.substr(pos, member), depth + 1)) return false;
          pos += member;
        }
        return true;
      }
      default: {
        const size_t size = Alignment(first);
        return size != 0 && Align(size) && Skip(size);
      }
    }
  }

 private:
  // Text of the given length followed by its terminating zero byte.
  bool Text(uint32_t length, std::string_view& value) {
    // `<=` rather than `<` leaves room for the zero byte: a text of 3 needs 4 bytes left.
    if (data_.size() - pos_ <= length || data_[pos_ + length] != 0) return false;
    value = {reinterpret_cast<const char*>(&data_[pos_]), length};
    pos_ += length + 1;
    return true;
  }

  std::span<const uint8_t> data_;
  bool big_;
  size_t pos_ = 0;
};

// The views point into the message being read. A field the message lacks stays empty, and
// replySerial stays unset.
struct THeader {
  uint8_t type = 0;
  std::string_view path;
  std::string_view interface;
  std::string_view member;
  std::string_view signature;
  std::string_view sender;
  std::optional<uint32_t> replySerial;
};

bool ReadHeader(TReader& reader, THeader& header) {
  uint8_t ignored = 0;
  uint32_t fieldsLength = 0;
  // The 10 bytes skipped are the flags, the version, the body's length and the serial, which puts
  // the reader at byte 12, where the fields' length is.
  if (!reader.Byte(ignored) || !reader.Byte(header.type) || !reader.Skip(10) ||
      !reader.U32(fieldsLength)) {
    return false;
  }
  const uint64_t fieldsEnd = kAtStatusFixedHeader + uint64_t{fieldsLength};
  while (reader.Pos() < fieldsEnd) {
    uint8_t code = 0;
    std::string_view type;
    // Each field is a structure, so it starts at a multiple of 8, and holds a code and a variant:
    // a signature, then the value.
    if (!reader.Align(8) || !reader.Byte(code) || !reader.Signature(type)) return false;
    bool read = false;
    uint32_t serial = 0;
    switch (code) {
      // For the known fields the type is compared before the value is read; a wrong type fails the
      // whole header.
      case kFieldPath:
        read = type == "o" && reader.String(header.path);
        break;
      case kFieldInterface:
        read = type == "s" && reader.String(header.interface);
        break;
      case kFieldMember:
        read = type == "s" && reader.String(header.member);
        break;
      case kFieldReplySerial:
        read = type == "u" && reader.U32(serial);
        header.replySerial = serial;
        break;
      case kFieldSignature:
        read = type == "g" && reader.Signature(header.signature);
        break;
      case kFieldSender:
        read = type == "s" && reader.String(header.sender);
        break;
      default:
        read = OneCompleteType(type) && reader.SkipValue(type, 1);
        break;
    }
    if (!read) return false;
  }
  // The last field must end exactly where the length says. The final Align steps over the padding
  // the length leaves out, so the reader is left at the body's first byte.
  return reader.Pos() == fieldsEnd && reader.Align(8);
}

// A reply to a property read: a boolean says what it is; an error, or anything else, says no
// assistive technology is known to be active.
bool ReplyValue(TReader& reader, const THeader& header) {
  // The body is one variant, so its own signature must be read and found to be "b" before the
  // boolean.
  std::string_view type;
  bool value = false;
  if (header.type != kMethodReturn || header.signature != "v") return false;
  if (!reader.Signature(type) || type != "b" || !reader.Boolean(value)) return false;
  return value;
}

// PropertiesChanged (sa{sv}as) of the status interface: the properties that changed with their
// new values, then the names of those that changed without one.
std::optional<TAtStatusReading> ChangedValues(TReader& reader, size_t end) {
  std::string_view interface;
  uint32_t length = 0;
  if (!reader.String(interface) || interface != kStatusInterface || !reader.U32(length) ||
      length > kMaxArray || !reader.Align(8) || length > end - reader.Pos()) {
    // The array's entries start at a multiple of 8 and the length excludes that padding, so the
    // length is compared with what is left only after aligning.
    return std::nullopt;
  }
  const size_t entriesEnd = reader.Pos() + length;
  TAtStatusReading reading;
  while (reader.Pos() < entriesEnd) {
    std::string_view name;
    std::string_view type;
    if (!reader.Align(8) || !reader.String(name) || !reader.Signature(type) ||
        !OneCompleteType(type)) {
      return std::nullopt;
    }
    // Picks where the value goes; a property of another name, or one of these two with a type
    // other than boolean, is stepped over and leaves the reading unset. If a name comes twice, the
    // last value counts.
    std::optional<bool>* property = name == "IsEnabled"             ? &reading.isEnabled
                                    : name == "ScreenReaderEnabled" ? &reading.screenReaderEnabled
                                                                    : nullptr;
    bool value = false;
    if (property != nullptr && type == "b") {
      if (!reader.Boolean(value)) return std::nullopt;
      *property = value;
    } else if (!reader.SkipValue(type, 1)) {
      return std::nullopt;
    }
  }
  // The entries must fill the array exactly, and the names of properties changed without a value
  // must end the message. Otherwise the values already read are dropped too.
  if (reader.Pos() != entriesEnd || !reader.SkipValue("as", 0) || reader.Pos() != end) {
    return std::nullopt;
  }
  return reading;
}

// Writes little-endian values, aligned from the start of its own buffer. A body can be built in a
// separate writer because it is appended at a multiple of 8, where the alignments still hold.
class TWriter {
 public:
  void Align(size_t n) { out_.resize((out_.size() + n - 1) / n * n, '\0'); }
  void Byte(uint8_t value) { out_ += static_cast<char>(value); }
  void U32(uint32_t value) {
    Align(4);
    for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<uint8_t>(value >> shift));
  }
  void String(std::string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    Text(text);
  }
  // The length is kept in one byte, so the text must be at most 255 bytes long.
  void Signature(std::string_view text) {
    Byte(static_cast<uint8_t>(text.size()));
    Text(text);
  }
  // Overwrites four bytes already written; the buffer must reach at least pos + 4.
  void PatchU32(size_t pos, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
      out_[pos++] = static_cast<char>(static_cast<uint8_t>(value >> shift));
    }
  }
  size_t Size() const { return out_.size(); }
  std::string Take() { return std::move(out_); }

 private:
  void Text(std::string_view text) {
    out_ += text;
    out_ += '\0';
  }
  std::string out_;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns %XX back into bytes: "%2f" gives 2 * 16 + 15 = 47, a slash. An escape cut short or with a
// digit that is not hexadecimal fails the whole value.
std::optional<std::string> Unescape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    const int high = HexDigit(value[i + 1]);
    const int low = HexDigit(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// One entry: "unix:" and comma-separated key=value pairs, path or abstract among them.
std::optional<TBusSocket> UnixSocket(std::string_view entry) {
  constexpr std::string_view kUnix = "unix:";
  if (entry.substr(0, kUnix.size()) != kUnix) return std::nullopt;
  entry.remove_prefix(kUnix.size());
  std::optional<TBusSocket> socket;
  while (!entry.empty()) {
    const size_t comma = entry.find(',');
    const std::string_view pair = entry.substr(0, comma);
    entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
    const size_t equals = pair.find('=');
    // One pair without '=' spoils the entry, even when a socket name was found before it.
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = pair.substr(0, equals);
    // Other keys are ignored, and their values are not even unescaped.
    if (key != "path" && key != "abstract") continue;
    std::optional<std::string> name = Unescape(pair.substr(equals + 1));
    // A name the socket address cannot hold with its leading or trailing zero byte.
    if (socket || !name || name->empty() || name->size() >= sizeof(sockaddr_un::sun_path) ||
        name->find('\0') != std::string::npos) {
      return std::nullopt;
    }
    // A second path or abstract key fails the entry, since `socket` is then already set.
    socket = TBusSocket{std::move(*name), key == "abstract"};
  }
  return socket;
}

}  // namespace

// The caller needs the fixed header's bytes before asking; fewer give nullopt, just as a bad byte
// order or version does. Bytes beyond the fixed header are not looked at.
std::optional<uint64_t> AtStatusMessageLength(std::span<const uint8_t> header) {
  if (header.size() < kAtStatusFixedHeader) return std::nullopt;
  const uint8_t order = header[0];
  if ((order != 'l' && order != 'B') || header[3] != 1) return std::nullopt;
  TReader reader(header, order == 'B');
  uint32_t bodyLength = 0;
  uint32_t fieldsLength = 0;
  if (!reader.Skip(4) || !reader.U32(bodyLength) || !reader.Skip(4) || !reader.U32(fieldsLength) ||
      fieldsLength > kMaxArray) {
    return std::nullopt;
  }
  // The fields are padded to a multiple of 8 before the body, but the body is not padded: 61 bytes
  // of fields and a body of 5 give 16 + 61 = 77, rounded up to 80, and 85 in all. The 64-bit sums
  // cannot overflow with two 32-bit lengths.
  const uint64_t fieldsEnd = (kAtStatusFixedHeader + uint64_t{fieldsLength} + 7) / 8 * 8;
  const uint64_t length = fieldsEnd + bodyLength;
  if (length > kMaxMessage) return std::nullopt;
  return length;
}

TAtStatusReading ReadAtStatusMessage(std::span<const uint8_t> message,
                                     const TAtStatusQuestions& questions, std::string_view owner) {
  const std::optional<uint64_t> length = AtStatusMessageLength(message);
  // The span must hold exactly one message, because the end of the span is later taken as the end
  // of the body. A length also proves that message[0] exists.
  if (!length || *length != message.size()) return {};
  TReader reader(message, message[0] == 'B');
  THeader header;
  if (!ReadHeader(reader, header)) return {};
  const bool fromBus = header.sender == kBusDaemon;
  // While no owner is known nothing counts as coming from the service, not even a message without
  // a sender.
  const bool fromService = !owner.empty() && header.sender == owner;

  TAtStatusReading reading;
  if (header.type == kMethodReturn || header.type == kError) {
    // Serial 0 is not valid in the protocol; refusing it here also means a question whose serial
    // is 0 is never matched.
    if (!header.replySerial || *header.replySerial == 0) return {};
    const uint32_t serial = *header.replySerial;
    const bool returned = header.type == kMethodReturn;
    std::string_view text;
    // The body is read here only if its signature is "s". For a reply with signature "v" the
    // reader still stands at the body's start, where ReplyValue needs it.
    const bool isText = returned && header.signature == "s" && reader.String(text);
    if (serial == questions.hello) {
      reading.hello = fromBus && returned;
    } else if (serial == questions.nameOwner && fromBus) {
      // An error here means the name has no owner, and gives an empty one.
      reading.owner = isText ? std::string(text) : std::string();
    } else if (serial == questions.isEnabled && (fromService || (fromBus && !returned))) {
      // The bus daemon may answer in the service's place only with an error, for instance when the
      // call could not be delivered; ReplyValue makes that false. A value is taken only from the
      // service itself.
      reading.isEnabled = ReplyValue(reader, header);
    } else if (serial == questions.screenReaderEnabled && (fromService || (fromBus && !returned))) {
      reading.screenReaderEnabled = ReplyValue(reader, header);
    } else if (serial == questions.address && (fromService || (fromBus && !returned))) {
      reading.address = isText && fromService ? std::string(text) : std::string();
    }
    return reading;
  }
  if (header.type != kSignal) return {};
  if (fromService && header.path == kAtStatusPath && header.interface == kPropertiesInterface &&
      header.member == "PropertiesChanged" && header.signature == kChangedSignature) {
    // A malformed signal counts as no news rather than as false.
    return ChangedValues(reader, message.size()).value_or(TAtStatusReading{});
  }
  std::string_view name;
  std::string_view before;
  std::string_view after;
  if (fromBus && header.path == kBusDaemonPath && header.interface == kBusDaemon &&
      header.member == "NameOwnerChanged" && header.signature == "sss" && reader.String(name) &&
      reader.String(before) && reader.String(after) && reader.Pos() == message.size() &&
      name == kAtStatusService) {
    // The new owner is empty when the service has left the bus. ownerChanged tells this signal
    // from the answer to the nameOwner question, which sets only the owner.
    reading.owner = std::string(after);
    reading.ownerChanged = true;
  }
  return reading;
}

std::string AtStatusMethodCall(uint32_t serial, std::string_view destination, std::string_view path,
                               std::string_view interface, std::string_view member,
                               std::span<const std::string_view> arguments) {
  // The body is built first because the header states its size. Every argument is a string, so two
  // arguments give the signature "ss".
  TWriter body;
  for (const std::string_view argument : arguments) body.String(argument);
  const std::string signature(arguments.size(), 's');

  TWriter message;
  message.Byte('l');
  message.Byte(1);  // a method call
  message.Byte(kNoAutoStart);
  message.Byte(1);  // the protocol's version
  message.U32(static_cast<uint32_t>(body.Size()));
  message.U32(serial);
  message.U32(0);  // the fields' length, known once they are written
  // Writes one header field. With path "/a" at offset 16, the code and signature take it to 20,
  // the length to 24, and the text with its zero byte to 27; the next field then starts at 32.
  const auto field = [&message](uint8_t code, std::string_view type, std::string_view value) {
    message.Align(8);
    message.Byte(code);
    message.Signature(type);
    if (type == "g") {
      message.Signature(value);
    } else {
      message.String(value);
    }
  };
  field(kFieldPath, "o", path);
  field(kFieldInterface, "s", interface);
  field(kFieldMember, "s", member);
  field(kFieldDestination, "s", destination);
  // A call without arguments has an empty body and leaves the signature field out.
  if (!signature.empty()) field(kFieldSignature, "g", signature);
  // Offset 12 is where the 0 was written, after four single bytes and two 32-bit values. It must
  // be patched before the next Align, since the length excludes the padding in front of the body.
  message.PatchU32(12, static_cast<uint32_t>(message.Size() - kAtStatusFixedHeader));
  message.Align(8);
  std::string out = message.Take();
  out += body.Take();
  return out;
}

// Takes the first entry that gives a usable unix socket, in the order listed; entries of another
// transport or with a bad name are passed over, and nullopt means none was left.
std::optional<TBusSocket> ParseBusAddress(std::string_view address) {
  while (!address.empty()) {
    const size_t semicolon = address.find(';');
    const std::string_view entry = address.substr(0, semicolon);
    address =
        semicolon == std::string_view::npos ? std::string_view() : address.substr(semicolon + 1);
    if (std::optional<TBusSocket> socket = UnixSocket(entry)) return socket;
  }
  return std::nullopt;
}

// The reverse of UnixSocket for one entry: the path "/a b" becomes "unix:path=/a%20b". The zero
// byte is tested apart because strchr would find it as the end of its own list and let it through
// unescaped.
std::string BusAddress(const TBusSocket& socket) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = socket.abstract ? "unix:abstract=" : "unix:path=";
  for (const char c : socket.name) {
    // Unsigned, so that a byte of 0x80 or more gives hex digits from 0 to 15 and not a negative
    // index.
    const auto byte = static_cast<unsigned char>(c);
    // The bytes an address may hold as they are; every other one is escaped.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       (c != '\0' && std::strchr("-_/.\\*", c) != nullptr);
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}
