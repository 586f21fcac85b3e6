#include "platform/accessibility/status/at_status_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/accessibility/status/bus_connection.h"

namespace {

// How long the session bus may take over the handshake and over taking our questions; a bus
// that answers none of it in this time will not be asked again.
constexpr int64_t kHandshakeMs = 5000;
// How long the accessibility service may take to say where its bus is, and that bus to take us
// in and answer Hello. A screen reader's user waits this long at most before the first retry.
constexpr int64_t kAddressMs = 2000;
constexpr int64_t kCheckMs = 2000;
// The pauses between checks of a bus that did not answer: doubled each time up to the last.
constexpr int64_t kFirstRetryMs = 1000;
constexpr int64_t kLastRetryMs = 30000;

std::string Hello(uint32_t serial) {
  return AtStatusMethodCall(serial, kBusDaemon, kBusDaemonPath, kBusDaemon, "Hello");
}

}  // namespace

std::optional<TBusSocket> TAtStatusWatch::SessionBus() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return ParseBusAddress(address);
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::nullopt;
  const std::string path = std::string(runtime) + "/bus";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid() ||
      path.size() >= sizeof(sockaddr_un::sun_path)) {
    return std::nullopt;
  }
  return TBusSocket{path, false};
}

TAtStatusWatch::TAtStatusWatch(const TBusSocket& sessionBus, std::function<void()> becameReady,
                               std::string accessibilityBus)
    : sessionBus_(sessionBus),
      becameReady_(std::move(becameReady)),
      givenBus_(std::move(accessibilityBus)) {
  active_ = !givenBus_.empty();
  stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_ < 0) {
    answered_ = true;
    return;
  }
  // Signals stay with the thread that handles them; the watch's thread starts with them all
  // blocked.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    answered_ = true;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TAtStatusWatch::~TAtStatusWatch() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (stop_ >= 0) close(stop_);
}

std::optional<std::string> TAtStatusWatch::ReadyBus() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

bool TAtStatusWatch::WaitForAnswer(int timeoutMs) {
  std::unique_lock lock(mutex_);
  answer_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return answered_; });
  return ready_.has_value();
}

void TAtStatusWatch::Run() {
  if (!givenBus_.empty()) {
    WaitForAccessibilityBus(nullptr);
  } else {
    TBusConnection session(stop_);
    if (WatchStatus(session)) WaitForAccessibilityBus(&session);
  }
  Answered();
}

// The two property reads, asked of whoever owns the service's name now.
std::string TAtStatusWatch::AskStatus() {
  constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";
  constexpr std::string_view kIsEnabled[] = {"org.a11y.Status", "IsEnabled"};
  constexpr std::string_view kScreenReaderEnabled[] = {"org.a11y.Status", "ScreenReaderEnabled"};
  isEnabled_.reset();
  screenReaderEnabled_.reset();
  questions_.isEnabled = nextSerial_++;
  questions_.screenReaderEnabled = nextSerial_++;
  return AtStatusMethodCall(questions_.isEnabled, kAtStatusService, kAtStatusPath, kProperties,
                            "Get", kIsEnabled) +
         AtStatusMethodCall(questions_.screenReaderEnabled, kAtStatusService, kAtStatusPath,
                            kProperties, "Get", kScreenReaderEnabled);
}

// The handshake and the questions, as one write once the bus has taken our credentials: the
// matches come before the reads, so that no change can fall between the answer and the watch,
// and the owner's name before the reads, so that their replies can be told from anyone else's.
bool TAtStatusWatch::WatchStatus(TBusConnection& session) {
  const int64_t deadline = BusNowMs() + kHandshakeMs;
  if (!session.Open(sessionBus_, deadline)) return false;
  constexpr std::string_view kChanged[] = {
      "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
      "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
      "arg0='org.a11y.Status'"};
  constexpr std::string_view kOwnerChanged[] = {
      "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
      "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.a11y.Bus'"};
  constexpr std::string_view kService[] = {kAtStatusService};
  questions_.hello = nextSerial_++;
  std::string out = "BEGIN\r\n" + Hello(questions_.hello);
  out += AtStatusMethodCall(nextSerial_++, kBusDaemon, kBusDaemonPath, kBusDaemon, "AddMatch",
                            kChanged);
  out += AtStatusMethodCall(nextSerial_++, kBusDaemon, kBusDaemonPath, kBusDaemon, "AddMatch",
                            kOwnerChanged);
  questions_.nameOwner = nextSerial_++;
  out += AtStatusMethodCall(questions_.nameOwner, kBusDaemon, kBusDaemonPath, kBusDaemon,
                            "GetNameOwner", kService);
  out += AskStatus();
  if (!session.Send(out, deadline)) return false;
  session.Receive(std::nullopt, [this, &session](std::span<const uint8_t> message) {
    Note(ReadAtStatusMessage(message, questions_, owner_), session);
    return Active();
  });
  return Active();
}

void TAtStatusWatch::Note(const TAtStatusReading& reading, TBusConnection& session) {
  if (reading.owner) {
    owner_ = *reading.owner;
    if (owner_.empty()) {
      // Nobody runs the service: nobody to say that one is active, until someone does.
      isEnabled_ = false;
      screenReaderEnabled_ = false;
    } else if (reading.ownerChanged) {
      // A service that came since it was asked says what it says, not what the last one said.
      session.Send(AskStatus(), BusNowMs() + kHandshakeMs);
    }
  }
  if (reading.isEnabled) isEnabled_ = reading.isEnabled;
  if (reading.screenReaderEnabled) screenReaderEnabled_ = reading.screenReaderEnabled;
  if (isEnabled_.value_or(false) || screenReaderEnabled_.value_or(false)) {
    active_ = true;
  } else if (isEnabled_ && screenReaderEnabled_) {
    Answered();
  }
}

void TAtStatusWatch::WaitForAccessibilityBus(TBusConnection* session) {
  int64_t pause = kFirstRetryMs;
  for (;;) {
    const std::optional<std::string> address = session ? AskAddress(*session) : givenBus_;
    const std::optional<TBusSocket> bus = address ? ParseBusAddress(*address) : std::nullopt;
    if (bus && Answers(*bus)) {
      {
        std::lock_guard lock(mutex_);
        ready_ = BusAddress(*bus);
        answered_ = true;
      }
      answer_.notify_all();
      if (becameReady_) becameReady_();
      return;
    }
    // The first check's failure is an answer too: a start that waits for one goes on without.
    Answered();
    if (session && !session->IsOpen()) return;
    if (!Pause(BusNowMs() + pause)) return;
    pause = std::min(pause * 2, kLastRetryMs);
  }
}

std::optional<std::string> TAtStatusWatch::AskAddress(TBusConnection& session) {
  const int64_t deadline = BusNowMs() + kAddressMs;
  questions_.address = nextSerial_++;
  if (!session.Send(AtStatusMethodCall(questions_.address, kAtStatusService, kAtStatusPath,
                                       kAtStatusService, "GetAddress"),
                    deadline)) {
    return std::nullopt;
  }
  std::optional<std::string> address;
  session.Receive(deadline, [this, &address](std::span<const uint8_t> message) {
    const TAtStatusReading reading = ReadAtStatusMessage(message, questions_, owner_);
    if (reading.owner) owner_ = *reading.owner;
    address = reading.address;
    return address.has_value();
  });
  if (address && address->empty()) return std::nullopt;
  return address;
}

// Hello is the first thing any client of the bus must say, and the bridge says it waiting
// without end: the bus must have answered ours within the bound first.
bool TAtStatusWatch::Answers(const TBusSocket& bus) {
  const int64_t deadline = BusNowMs() + kCheckMs;
  TBusConnection connection(stop_);
  TAtStatusQuestions questions;
  questions.hello = 1;
  if (!connection.Open(bus, deadline) || !connection.Send("BEGIN\r\n" + Hello(1), deadline))
    return false;
  bool answered = false;
  connection.Receive(deadline, [&](std::span<const uint8_t> message) {
    answered = ReadAtStatusMessage(message, questions, {}).hello;
    return answered;
  });
  return answered;
}

bool TAtStatusWatch::Pause(int64_t deadline) {
  for (;;) {
    const int64_t left = deadline - BusNowMs();
    if (left <= 0) return true;
    pollfd stop{stop_, POLLIN, 0};
    const int ready = poll(&stop, 1, static_cast<int>(std::min<int64_t>(left, 60000)));
    if (ready > 0) return false;
    if (ready < 0 && errno != EINTR) return false;
  }
}

void TAtStatusWatch::Answered() {
  {
    std::lock_guard lock(mutex_);
    answered_ = true;
  }
  answer_.notify_all();
}
