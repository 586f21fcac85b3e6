// What the session bus sends the accessibility status watch: any process on the bus can send a
// message to it, and a broken bus can send anything at all. Reading must stay within the bytes,
// end, and never say more than the message does.

#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

#include "platform/accessibility/status/at_status.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const std::optional<uint64_t> length = AtStatusMessageLength(bytes);
  // Believed of the status service's owner, as the watch does once it knows the owner.
  const TAtStatusReading reading = ReadAtStatusMessage(bytes, {1, 2, 3, 4, 5}, ":1.0");
  // Only a whole message, with exactly its own length, says anything.
  if (!length || *length != size) {
    Check(!reading.isEnabled && !reading.screenReaderEnabled && !reading.owner &&
          !reading.address && !reading.hello);
  }
  // The same bytes as an address: a socket name found in it fits a socket address.
  const std::optional<TBusSocket> socket =
      ParseBusAddress(std::string_view(reinterpret_cast<const char*>(data), size));
  if (socket) Check(!socket->name.empty() && socket->name.size() < sizeof(sockaddr_un::sun_path));
  return 0;
}
