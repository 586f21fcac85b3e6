/*
 * Simulates a window system on a virtual clock. Post keeps a queue sorted by due time, WaitEvent
 * takes from its front and moves the clock forward instead of sleeping, and RunFor and Deliver
 * drive the loop of Application over it. CreateWindow lists each window by raw pointer and the
 * window's destructor takes it off again, so the backend must outlive its windows.
 */
#include "platform/backend/headless/headless_backend.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/backend/headless/headless_keys.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/application.h"

THeadlessBackend::Window::Window(THeadlessBackend& o, uint32_t i, const TWindowParams& p)
    : owner(o), id(i), params(p), position{p.left, p.top} {
  screen.SetSize(p.width, p.height, clBlack);
}

THeadlessBackend::Window::~Window() {
  // Goes first, so that the loop below posts no close to the window being destroyed.
  std::erase(owner.windows_, this);
  // A box under a closed one could not be closed while that one was open, so its close was
  // refused; the user closes it next.
  if (params.dialog) {
    for (const Window* w : owner.windows_) {
      if (!w->params.dialog) continue;
      TInputEvent close;
      close.kind = TInputEvent::CloseRequest;
      close.window = w->id;
      owner.Post(close, owner.dialogLifetimeMs_);
    }
  }
}

// Covers fewer keys than HeadlessKeysym: F1, 0xFFBE there, has no name here and gives an empty
// string.
std::string THeadlessBackend::KeysymName(uint32_t keysym) {
  if ((keysym >= '0' && keysym <= '9') || (keysym >= 'A' && keysym <= 'Z') ||
      (keysym >= 'a' && keysym <= 'z')) {
    return std::string(1, static_cast<char>(keysym));
  }
  static constexpr std::pair<uint32_t, const char*> kNames[] = {
      {0x20, "space"},     {0xFF08, "BackSpace"}, {0xFF09, "Tab"},    {0xFE20, "ISO_Left_Tab"},
      {0xFF0D, "Return"},  {0xFF1B, "Escape"},    {0xFF50, "Home"},   {0xFF51, "Left"},
      {0xFF52, "Up"},      {0xFF53, "Right"},     {0xFF54, "Down"},   {0xFF55, "Prior"},
      {0xFF56, "Next"},    {0xFF57, "End"},       {0xFF63, "Insert"}, {0xFFFF, "Delete"},
      {0xFFE1, "Shift_L"}, {0xFFE3, "Control_L"}, {0xFFE9, "Alt_L"},
  };
  for (const auto& [code, name] : kNames) {
    if (code == keysym) return name;
  }
  return {};
}

// The state changes at once, but the program hears of it only when it takes the event from the
// queue. A repeated call posts nothing.
void THeadlessBackend::Window::Minimize() {
  if (minimized) return;
  minimized = true;
  TInputEvent event;
  event.kind = TInputEvent::Minimized;
  event.window = id;
  owner.Post(event);
}

void THeadlessBackend::Window::Restore() {
  if (!minimized) return;
  minimized = false;
  TInputEvent event;
  event.kind = TInputEvent::Restored;
  event.window = id;
  owner.Post(event);
}

// Copies only the given rectangles, so the rest of the screen does not follow the buffer. The list
// in presented grows from call to call.
void THeadlessBackend::Window::Present(const TBitmap& buffer, const std::vector<TRect>& rects) {
  if (screen.Width() != buffer.Width() || screen.Height() != buffer.Height()) {
    screen.SetSize(buffer.Width(), buffer.Height(), clBlack);
  }
  TCanvas canvas(screen);
  for (const TRect& r : rects) {
    canvas.CopyFrom(r.Left, r.Top, buffer, r);
    presented.push_back(r);
  }
}

std::unique_ptr<TBackendWindow> THeadlessBackend::CreateWindow(const TWindowParams& params) {
  // Ids start at 1, which leaves 0 for Deliver to read as no window named.
  auto window = std::make_unique<Window>(*this, nextId_++, params);
  windows_.push_back(window.get());
  if (params.dialog) {
    // This record stays after the box itself has closed.
    dialogs_.push_back({params.title, params.text, params.width, params.height});
    TInputEvent close;
    close.kind = TInputEvent::CloseRequest;
    close.window = window->id;
    Post(close, dialogLifetimeMs_);
  }
  return window;
}

void THeadlessBackend::Post(TInputEvent event, int delayMs) {
  // Every key comes with its keysym, as from a real keyboard, whether or not the test named one.
  if ((event.kind == TInputEvent::KeyDown || event.kind == TInputEvent::KeyUp) && event.keysym == 0)
    event.keysym = HeadlessKeysym(event.key, static_cast<uint32_t>(event.shift), event.text);
  const uint64_t at = now_ + static_cast<uint64_t>(std::max(delayMs, 0));
  // Inserts behind events due at the same moment, so they keep the order they were posted in. At
  // 1000, delays of 50, 0 and 50 queue the second event first, then the first, then the third.
  const auto pos = std::upper_bound(queue_.begin(), queue_.end(), at,
                                    [](uint64_t t, const Pending& p) { return t < p.at; });
  queue_.insert(pos, {at, std::move(event)});
}

bool THeadlessBackend::HasEventDue() const {
  return !queue_.empty() && queue_.front().at <= now_;
}

// With the clock at 1000 and a timeout of 100, an event due at 1040 is returned with the clock at
// 1040; one due at 1200 stays queued, and the call returns false at 1100.
bool THeadlessBackend::WaitEvent(TInputEvent& event, int timeoutMs,
                                 std::span<TWaitDescriptor> others) {
  const uint64_t until = now_ + static_cast<uint64_t>(std::max(timeoutMs, 0));
  if (!queue_.empty() && queue_.front().at <= now_) return Take(event);
  // The other loops' descriptors are real ones, on a clock of their own: what is ready is ready
  // now, before any virtual time passes, and nothing waits for the rest.
  for (TWaitDescriptor& other : others) other.revents = 0;
  if (!others.empty()) {
    std::vector<pollfd> fds;
    for (const TWaitDescriptor& other : others) fds.push_back({other.fd, other.events, 0});
    if (poll(fds.data(), static_cast<nfds_t>(fds.size()), 0) > 0) {
      for (size_t i = 0; i < fds.size(); ++i) others[i].revents = fds[i].revents;
      // The clock has not moved; the caller learns from revents what is ready.
      return false;
    }
  }
  if (!queue_.empty() && queue_.front().at <= until) return Take(event);
  now_ = until;
  return false;
}

// The queue must not be empty; WaitEvent checks that before each call. Busy may have pushed the
// clock past the event's time, and the maximum keeps it from running backwards.
bool THeadlessBackend::Take(TInputEvent& event) {
  now_ = std::max(now_, queue_.front().at);
  event = std::move(queue_.front().event);
  queue_.pop_front();
  return true;
}

bool THeadlessBackend::ClipboardHasText() {
  const std::string line = clipboard_.substr(0, clipboard_.find_first_of("\r\n"));
  return std::any_of(line.begin(), line.end(), [](char c) {
    // As a signed char, a cp1250 letter from the upper half would be negative and fail the test
    // against 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte != 0x7F;
  });
}

// A negative limit means no limit. With a limit of 2 the third call fails until a timer is
// released.
bool THeadlessBackend::AllocateTimer() {
  if (timerLimit_ >= 0 && timersInUse_ >= timerLimit_) return false;
  ++timersInUse_;
  return true;
}

void THeadlessBackend::ReleaseTimer() {
  // Stops at 0, so a surplus release does not make room for more timers than the limit allows.
  timersInUse_ = std::max(0, timersInUse_ - 1);
}

void THeadlessBackend::RunFor(int ms) {
  const uint64_t deadline = now_ + static_cast<uint64_t>(std::max(ms, 0));
  while (!Application.Terminated()) {
    // Reaching the deadline is not enough: events and timers due by then are handled first. That
    // is why RunFor(0) still does all the work due now, including events posted without delay
    // while it runs.
    if (now_ >= deadline && !HasEventDue() && Application.MsToNextTimer() > 0) break;
    const uint64_t left = deadline > now_ ? deadline - now_ : 0;
    Application.HandleMessage(static_cast<int>(std::min<uint64_t>(left, INT_MAX)));
  }
  Application.PaintForms();
}

// The main window is the oldest one still open; with none, the event keeps window 0. Events
// already due are ahead in the queue and are handled before this one.
void THeadlessBackend::Deliver(TInputEvent event) {
  if (event.window == 0 && MainWindow() != nullptr) event.window = MainWindow()->id;
  Post(std::move(event));
  RunFor(0);
}
