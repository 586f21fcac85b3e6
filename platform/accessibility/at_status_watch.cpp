/*
 * Asks the session bus from a thread of its own whether assistive technology is active, and
 * listens until it is. The constructor starts Run, which connects, authenticates, sends the
 * questions in one go and then feeds what arrives through Feed to Note. Once a property is true,
 * the callback runs and the thread ends. Waits on the socket also watch the stop_ event, by which
 * the destructor ends the thread. WaitForAnswer sleeps on answered_, which is set by a full answer
 * and also whenever the thread gives up.
 */
#include "platform/accessibility/at_status_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// How long the bus may take over the handshake and over taking our questions; a bus that
// answers none of it in this time will not be asked again.
constexpr int64_t kHandshakeMs = 5000;
// Bounds the bus's reply line, so one that has no end cannot grow without limit.
constexpr size_t kMaxAuthLine = 512;

constexpr uint32_t kHelloSerial = 1;
constexpr uint32_t kMatchSerial = 2;
// These differ from each other and from the two serials above, so a reply is matched to its
// question by number alone.
constexpr TAtStatusQuestions kQuestions{3, 4};

// The monotonic clock, so that setting the system time does not move a deadline.
int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// The handshake and the questions, as one write once the bus has taken our credentials: the
// match comes before the reads, so that no change can fall between the answer and the watch.
std::string Questions() {
  constexpr std::string_view kBus = "org.freedesktop.DBus";
  constexpr std::string_view kStatus = "org.a11y.Bus";
  constexpr std::string_view kPath = "/org/a11y/bus";
  constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";
  constexpr std::string_view kMatch[] = {
      "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
      "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
      "arg0='org.a11y.Status'"};
  constexpr std::string_view kIsEnabled[] = {"org.a11y.Status", "IsEnabled"};
  constexpr std::string_view kScreenReaderEnabled[] = {"org.a11y.Status", "ScreenReaderEnabled"};
  // BEGIN ends the text part of the protocol; binary messages follow straight after it, and the
  // bus requires Hello to be the first.
  std::string out = "BEGIN\r\n";
  out += AtStatusMethodCall(kHelloSerial, kBus, "/org/freedesktop/DBus", kBus, "Hello");
  out += AtStatusMethodCall(kMatchSerial, kBus, "/org/freedesktop/DBus", kBus, "AddMatch", kMatch);
  out += AtStatusMethodCall(kQuestions.isEnabled, kStatus, kPath, kProperties, "Get", kIsEnabled);
  out += AtStatusMethodCall(kQuestions.screenReaderEnabled, kStatus, kPath, kProperties, "Get",
                            kScreenReaderEnabled);
  return out;
}

}  // namespace

std::optional<TBusSocket> TAtStatusWatch::SessionBus() {
  // An address that is set decides alone: if it holds no usable socket, the runtime directory is
  // not tried.
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return ParseBusAddress(address);
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::nullopt;
  const std::string path = std::string(runtime) + "/bus";
  struct stat st {};
  // The default socket counts only if it is a socket owned by this user and its path fits the
  // address with its zero byte.
  if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid() ||
      path.size() >= sizeof(sockaddr_un::sun_path)) {
    return std::nullopt;
  }
  return TBusSocket{path, false};
}

TAtStatusWatch::TAtStatusWatch(const TBusSocket& bus, std::function<void()> becameActive)
    : bus_(bus), becameActive_(std::move(becameActive)) {
  // Without the event nothing could wake the thread to stop it, so none is started and the answer
  // counts as given.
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
  // A new thread inherits its creator's mask, so the mask is changed before the start and restored
  // after it, even when the start failed.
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
    // The thread polls stop_, so the event may be closed only after the join.
    thread_.join();
  }
  if (stop_ >= 0) close(stop_);
}

bool TAtStatusWatch::WaitForAnswer(int timeoutMs) {
  std::unique_lock lock(mutex_);
  // The condition covers an answer that came before the wait, and false wake-ups. After a timeout
  // the result is what is known so far.
  answer_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return answered_; });
  return Active();
}

void TAtStatusWatch::Run() {
  if (Connect() && Authenticate()) Listen();
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  // Reached on every way out, so that a waiter does not sit out its timeout when there is no bus.
  Answered();
}

bool TAtStatusWatch::Connect() {
  socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket_ < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name begins with a zero byte and is as long as it is, with no terminator.
  const size_t offset = bus_.abstract ? 1 : 0;
  std::memcpy(address.sun_path + offset, bus_.name.data(), bus_.name.size());
  // The leading or trailing zero counts as one byte either way. The name must be shorter than
  // sun_path, which ParseBusAddress and SessionBus check.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             bus_.name.size() + (bus_.abstract ? 0 : 1));
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), length) == 0) return true;
  if (errno != EINPROGRESS && errno != EAGAIN) return false;
  if (!WaitFor(POLLOUT, NowMs() + kHandshakeMs)) return false;
  // Becoming writable says only that a pending connect is over; SO_ERROR says how it ended.
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// SASL EXTERNAL: the bus knows our user from the socket itself; we name the same one.
bool TAtStatusWatch::Authenticate() {
  const int64_t deadline = NowMs() + kHandshakeMs;
  static constexpr char kHex[] = "0123456789abcdef";
  // The count of 15 is needed because the text starts with a zero byte, at which a plain C string
  // would end.
  std::string auth("\0AUTH EXTERNAL ", 15);
  // The user id goes as the hexadecimal codes of its decimal digits: 1000 becomes "31303030".
  for (const char digit : std::to_string(getuid())) {
    auth += kHex[static_cast<unsigned char>(digit) >> 4];
    auth += kHex[static_cast<unsigned char>(digit) & 0xF];
  }
  auth += "\r\n";
  if (!Send(auth, deadline)) return false;
  std::string line;
  // Read one byte at a time, so that nothing after the line is taken from what Listen will read.
  while (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
    if (line.size() >= kMaxAuthLine || !WaitFor(POLLIN, deadline)) return false;
    char c = 0;
    const ssize_t got = recv(socket_, &c, 1, 0);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    line += c;
  }
  return line.compare(0, 3, "OK ") == 0 && Send(Questions(), deadline);
}

void TAtStatusWatch::Listen() {
  uint8_t chunk[4096];
  while (WaitFor(POLLIN, std::nullopt)) {
    const ssize_t got = recv(socket_, chunk, sizeof chunk, 0);
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    if (!Feed({chunk, static_cast<size_t>(got)})) return;
  }
}

// Takes pieces of whatever size. If 20 bytes of a 136-byte message arrive, 16 give the length, the
// other 4 join them in pending_, and 116 are still wanted. False ends the watch: the header made
// no sense, or the answer is active.
bool TAtStatusWatch::Feed(std::span<const uint8_t> bytes) {
  for (;;) {
    if (skipping_ > 0) {
      const size_t skipped = static_cast<size_t>(std::min<uint64_t>(skipping_, bytes.size()));
      skipping_ -= skipped;
      bytes = bytes.subspan(skipped);
      if (bytes.empty()) return true;
      continue;
    }
    size_t wanted = kAtStatusFixedHeader;
    if (pending_.size() >= kAtStatusFixedHeader) {
      const std::optional<uint64_t> length = AtStatusMessageLength(pending_);
      if (!length) return false;
      // pending_ holds just the 16 header bytes here, so a message of 100000 leaves 99984 to skip.
      if (*length > kAtStatusMaxMessage) {
        // Nothing this long is ours to read; the stream goes on after it.
        skipping_ = *length - pending_.size();
        pending_.clear();
        continue;
      }
      if (pending_.size() == *length) {
        Note(ReadAtStatusMessage(pending_, kQuestions));
        pending_.clear();
        if (Active()) return false;
        continue;
      }
      wanted = static_cast<size_t>(*length);
    }
    if (bytes.empty()) return true;
    // Does not take more than the current message needs; what remains begins the next one.
    const size_t taken = std::min(wanted - pending_.size(), bytes.size());
    pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(taken));
    bytes = bytes.subspan(taken);
  }
}

// A property that was not mentioned keeps its earlier value. One true value settles the answer,
// but false needs both: IsEnabled false alone leaves the waiter waiting.
void TAtStatusWatch::Note(const TAtStatusReading& reading) {
  if (reading.isEnabled) isEnabled_ = reading.isEnabled;
  if (reading.screenReaderEnabled) screenReaderEnabled_ = reading.screenReaderEnabled;
  if (isEnabled_.value_or(false) || screenReaderEnabled_.value_or(false)) {
    // The exchange lets the callback run only once. It runs on the watch's thread, before waiters
    // are woken.
    if (!active_.exchange(true) && becameActive_) becameActive_();
    Answered();
  } else if (isEnabled_ && screenReaderEnabled_) {
    Answered();
  }
}

void TAtStatusWatch::Answered() {
  {
    // Set under the lock, so that a waiter between its check and its sleep cannot miss the
    // notification.
    std::lock_guard lock(mutex_);
    answered_ = true;
  }
  answer_.notify_all();
}

// True only when the socket is ready for the events asked; a stop, a passed deadline or a broken
// socket gives false. No deadline means waiting without limit.
bool TAtStatusWatch::WaitFor(short events, std::optional<int64_t> deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const int64_t left = *deadline - NowMs();
      if (left <= 0) return false;
      // The cap keeps the value within an int; a longer wait just goes round the loop again.
      timeout = static_cast<int>(std::min<int64_t>(left, 60000));
    }
    pollfd fds[] = {{socket_, events, 0}, {stop_, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return false;
    if (fds[1].revents != 0) return false;
    // Tested before the hang-up, so that bytes sent just before the bus closed are still read.
    if ((fds[0].revents & events) != 0) return true;
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
}

bool TAtStatusWatch::Send(std::string_view bytes, int64_t deadline) {
  while (!bytes.empty()) {
    // The socket may take only part of the bytes. MSG_NOSIGNAL turns a closed connection into an
    // error instead of a SIGPIPE that would end the process.
    const ssize_t sent = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno == EAGAIN && WaitFor(POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}
