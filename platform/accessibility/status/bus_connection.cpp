/*
 * Talks to a D-Bus daemon over a non-blocking Unix socket, with waits that end early once the stop
 * descriptor is readable. Open connects, checks who is listening and authenticates; the caller
 * then sends BEGIN itself, ahead of its first message. Receive reads chunks and passes them to
 * Feed, which cuts them into whole messages for the callback. A half-read message, an unfinished
 * skip and the bytes after an accepted message stay in members, so successive Receive calls
 * continue one stream.
 */
#include "platform/accessibility/status/bus_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/core/monotonic_clock.h"

namespace {

constexpr size_t kMaxAuthLine = 512;

}  // namespace

// Deadlines are absolute times on this clock, so one bound can cover several steps, as in Open.
int64_t BusNowMs() {
  return static_cast<int64_t>(MonotonicMs());
}

TBusConnection::~TBusConnection() {
  Close();
}

void TBusConnection::Close() {
  if (socket_ >= 0) close(socket_);
  // Receive may close before the destructor does; -1 keeps the second call from closing a reused
  // descriptor.
  socket_ = -1;
}

bool TBusConnection::Open(const TBusSocket& bus, int64_t deadline) {
  socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket_ < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name begins with a zero byte and is as long as it is, with no terminator.
  const size_t offset = bus.abstract ? 1 : 0;
  std::memcpy(address.sun_path + offset, bus.name.data(), bus.name.size());
  // An eight-character name adds nine bytes either way: a path's terminator or an abstract name's
  // leading zero. Counting more would make padding zeros part of an abstract name.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             bus.name.size() + (bus.abstract ? 0 : 1));
  if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return false;
    // Being writable only means the attempt has ended; SO_ERROR says whether it succeeded.
    int error = 0;
    socklen_t size = sizeof error;
    if (!WaitFor(POLLOUT, deadline) ||
        getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      return false;
    }
  }
  // The kernel's word for who listens there: an abstract name has no owner to check, and a path
  // can lead anywhere.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(socket_, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
      (peer.uid != 0 && peer.uid != geteuid())) {
    Close();
    return false;
  }
  return Authenticate(deadline);
}

// SASL EXTERNAL: the bus knows our user from the socket itself; we name the same one.
bool TBusConnection::Authenticate(int64_t deadline) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The explicit length keeps the leading zero byte, which would otherwise end the string at once.
  // The user id follows as the hex of its decimal digits: 1000 is sent as 31303030.
  std::string auth("\0AUTH EXTERNAL ", 15);
  for (const char digit : std::to_string(getuid())) {
    auth += kHex[static_cast<unsigned char>(digit) >> 4];
    auth += kHex[static_cast<unsigned char>(digit) & 0xF];
  }
  auth += "\r\n";
  if (!Send(auth, deadline)) return false;
  std::string line;
  while (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
    if (line.size() >= kMaxAuthLine || !WaitFor(POLLIN, deadline)) return false;
    char c = 0;
    // One byte at a time, so that nothing beyond the reply line is taken from the message stream.
    const ssize_t got = recv(socket_, &c, 1, 0);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    line += c;
  }
  return line.compare(0, 3, "OK ") == 0;
}

bool TBusConnection::Receive(std::optional<int64_t> deadline,
                             const std::function<bool(std::span<const uint8_t>)>& onMessage) {
  uint8_t chunk[4096];
  bool done = false;
  if (!leftover_.empty()) {
    // Moved out first, because Feed may refill leftover_ while still reading from these bytes.
    const std::vector<uint8_t> bytes = std::move(leftover_);
    leftover_.clear();
    if (!Feed(bytes, onMessage, done)) {
      Close();
      return false;
    }
    if (done) return true;
  }
  while (socket_ >= 0 && WaitFor(POLLIN, deadline)) {
    const ssize_t got = recv(socket_, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0 || !Feed({chunk, static_cast<size_t>(got)}, onMessage, done)) {
      Close();
      return false;
    }
    if (done) return true;
  }
  // A wait that ran out leaves the socket and any partial message in place for a later call.
  return false;
}

bool TBusConnection::Feed(std::span<const uint8_t> bytes,
                          const std::function<bool(std::span<const uint8_t>)>& onMessage,
                          bool& done) {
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
      if (*length > kAtStatusMaxMessage) {
        // Nothing this long is ours to read; the stream goes on after it.
        skipping_ = *length - pending_.size();
        pending_.clear();
        continue;
      }
      // Tested before looking for more input, so a message ending exactly with the chunk is
      // delivered now.
      if (pending_.size() == *length) {
        const std::vector<uint8_t> message = std::move(pending_);
        pending_.clear();
        if (onMessage(message)) {
          // What came after it is for the next call to read.
          leftover_.assign(bytes.begin(), bytes.end());
          done = true;
          return true;
        }
        continue;
      }
      wanted = static_cast<size_t>(*length);
    }
    if (bytes.empty()) return true;
    // For a 100-byte message this takes 16 bytes, then 84; the rest of the chunk begins the next
    // one.
    const size_t taken = std::min(wanted - pending_.size(), bytes.size());
    pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(taken));
    bytes = bytes.subspan(taken);
  }
}

bool TBusConnection::WaitFor(short events, std::optional<int64_t> deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const int64_t left = *deadline - BusNowMs();
      if (left <= 0) return false;
      timeout = static_cast<int>(std::min<int64_t>(left, 60000));
    }
    pollfd fds[] = {{socket_, events, 0}, {stop_, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return false;
    // The stop event is not read here, so later waits fail too.
    if (fds[1].revents != 0) return false;
    // Tested before hang-up, so data sent just before the peer closed is still read.
    if ((fds[0].revents & events) != 0) return true;
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
}

bool TBusConnection::Send(std::string_view bytes, int64_t deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE. The deadline
    // matters only when the socket's buffer is full.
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
