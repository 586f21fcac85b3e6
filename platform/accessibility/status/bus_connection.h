#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/accessibility/status/at_status.h"

// Milliseconds of the monotonic clock, which the connection's deadlines are given in.
int64_t BusNowMs();

// One client connection to a bus on a Unix socket, for the watch's thread: every wait is bounded
// by a deadline or ends at once when the stop descriptor becomes readable, so that no bus, hung
// or hostile, holds the thread longer than its caller allows.
class TBusConnection {
 public:
  explicit TBusConnection(int stop) : stop_(stop) {}
  ~TBusConnection();
  TBusConnection(const TBusConnection&) = delete;
  TBusConnection& operator=(const TBusConnection&) = delete;

  // Connects and authenticates (SASL EXTERNAL, up to the bus's OK); the caller's first write
  // then begins with BEGIN. A bus run by anyone other than the user or root is not talked to:
  // what it says about assistive technologies would decide what code this process loads.
  bool Open(const TBusSocket& bus, int64_t deadline);
  bool Send(std::string_view bytes, int64_t deadline);
  // Hands each whole message the bus sends to onMessage until it returns true; false when the
  // connection fails or ends, the deadline (if any) passes, or the caller stops the watch.
  bool Receive(std::optional<int64_t> deadline,
               const std::function<bool(std::span<const uint8_t>)>& onMessage);
  bool IsOpen() const { return socket_ >= 0; }

 private:
  bool Authenticate(int64_t deadline);
  // Takes bytes from the bus; false once the stream cannot be followed further.
  bool Feed(std::span<const uint8_t> bytes,
            const std::function<bool(std::span<const uint8_t>)>& onMessage, bool& done);
  // Waits for the socket to be ready for the events given; false when the watch is stopped,
  // the deadline passes, or the socket fails.
  bool WaitFor(short events, std::optional<int64_t> deadline);
  void Close();

  int stop_;
  int socket_ = -1;
  std::vector<uint8_t> pending_;
  std::vector<uint8_t> leftover_;
  uint64_t skipping_ = 0;
};
