#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/accessibility/at_status.h"

// Watches, on a thread of its own, whether an assistive technology is active: connects to the
// session bus, asks the accessibility service once and then listens for it to change, so that
// the caller's loop never waits on the bus. Once one is active the watch has said all it will
// and ends: what it started is not stopped again.
class TAtStatusWatch {
 public:
  // The session bus to ask: DBUS_SESSION_BUS_ADDRESS's first Unix socket, else
  // $XDG_RUNTIME_DIR/bus where that is a socket of our own; nothing when there is none, and
  // nothing is ever launched to make one.
  static std::optional<TBusSocket> SessionBus();

  // Starts the watch; becameActive is called once, on the watch's thread, when an assistive
  // technology is or becomes active.
  TAtStatusWatch(const TBusSocket& bus, std::function<void()> becameActive);
  // Ends the watch at once, whatever it was waiting for.
  ~TAtStatusWatch();
  TAtStatusWatch(const TAtStatusWatch&) = delete;
  TAtStatusWatch& operator=(const TAtStatusWatch&) = delete;

  bool Active() const { return active_.load(); }
  // Waits at most timeoutMs for the bus's first answer, or for the watch to fail; then says
  // whether one is active.
  bool WaitForAnswer(int timeoutMs);

 private:
  void Run();
  bool Connect();
  bool Authenticate();
  void Listen();
  // Takes bytes from the bus; false once the stream cannot or need not be followed further.
  bool Feed(std::span<const uint8_t> bytes);
  void Note(const TAtStatusReading& reading);
  void Answered();
  // Waits for the socket to be ready for the events given; false when the watch is stopped,
  // the deadline (milliseconds of the monotonic clock, or none) passes, or the socket fails.
  bool WaitFor(short events, std::optional<int64_t> deadline);
  bool Send(std::string_view bytes, int64_t deadline);

  TBusSocket bus_;
  std::function<void()> becameActive_;
  int socket_ = -1;
  int stop_ = -1;
  std::atomic<bool> active_{false};
  std::optional<bool> isEnabled_;
  std::optional<bool> screenReaderEnabled_;
  std::vector<uint8_t> pending_;
  uint64_t skipping_ = 0;
  std::mutex mutex_;
  std::condition_variable answer_;
  bool answered_ = false;
  std::thread thread_;
};
