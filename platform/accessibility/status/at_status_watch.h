#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/accessibility/status/at_status.h"

class TBusConnection;

// Watches, on a thread of its own, whether an assistive technology is active and whether the
// accessibility bus answers, so that the caller's loop never waits on either bus: connects to
// the session bus, asks the accessibility service (only if it is running: nothing is started
// by asking) and listens for it to change. Once one is active, it finds the accessibility bus
// and checks with a Hello, in bounded time, that the bus daemon there answers; a bus that does
// not is tried again later, less and less often, for as long as the watch runs. Only a bus that
// has answered is reported ready, and then the watch has said all it will and ends.
class TAtStatusWatch {
 public:
  // The session bus to ask: DBUS_SESSION_BUS_ADDRESS's first Unix socket, else
  // $XDG_RUNTIME_DIR/bus where that is a socket of our own; nothing when there is none, and
  // nothing is ever launched to make one.
  static std::optional<TBusSocket> SessionBus();

  // Starts the watch; becameReady is called once, on the watch's thread, when the accessibility
  // bus is known to answer. With accessibilityBus given (AT_SPI_BUS_ADDRESS), an assistive
  // technology is taken as wanted on that bus, as the toolkits take it, and the session bus is
  // not asked at all.
  TAtStatusWatch(const TBusSocket& sessionBus, std::function<void()> becameReady,
                 std::string accessibilityBus = {});
  // Ends the watch at once, whatever it was waiting for.
  ~TAtStatusWatch();
  TAtStatusWatch(const TAtStatusWatch&) = delete;
  TAtStatusWatch& operator=(const TAtStatusWatch&) = delete;

  bool Active() const { return active_.load(); }
  // The accessibility bus's address, once its daemon has answered.
  std::optional<std::string> ReadyBus() const;
  // Waits at most timeoutMs for the watch's first answer (none active, the bus ready, the bus
  // not answering its first check, or the watch failing); then says whether the bus is ready.
  bool WaitForAnswer(int timeoutMs);

 private:
  void Run();
  // Asks and listens on the session bus until one is active; false if that never comes.
  bool WatchStatus(TBusConnection& session);
  void Note(const TAtStatusReading& reading, TBusConnection& session);
  std::string AskStatus();
  // Finds the accessibility bus and checks it, again and again until it answers.
  void WaitForAccessibilityBus(TBusConnection* session);
  std::optional<std::string> AskAddress(TBusConnection& session);
  bool Answers(const TBusSocket& bus);
  // Waits until the deadline; false when the watch is stopped first.
  bool Pause(int64_t deadline);
  void Answered();

  TBusSocket sessionBus_;
  std::function<void()> becameReady_;
  std::string givenBus_;
  int stop_ = -1;
  std::atomic<bool> active_{false};
  std::optional<bool> isEnabled_;
  std::optional<bool> screenReaderEnabled_;
  std::string owner_;
  TAtStatusQuestions questions_;
  uint32_t nextSerial_ = 1;
  mutable std::mutex mutex_;
  std::condition_variable answer_;
  bool answered_ = false;
  std::optional<std::string> ready_;
  std::thread thread_;
};
