#include "platform/backend/x11/x11_backend.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/backend/x11/x11_connection.h"
#include "platform/backend/x11/x11_drop.h"
#include "platform/backend/x11/x11_input_method.h"
#include "platform/backend/x11/x11_keys.h"
#include "platform/backend/x11/x11_selections.h"
#include "platform/backend/x11/x11_window.h"
#include "platform/core/cp1250.h"
#include "platform/core/monotonic_clock.h"
#include "platform/core/quit_signals.h"
#include "platform/core/startup_trace.h"

namespace {

// While a button is held the pointer is polled this often, so a drag never waits for an event.
constexpr int kDragPollMs = 10;
// How long the first move of a drag may go unanswered before the drag goes to the window
// manager. A window manager that follows moves answers within a few milliseconds; the drag must
// be handed on while the button is still held, and a brisk one lasts a few tenths of a second.
constexpr uint64_t kMoveAnswerMs = 50;
// How long the program waits for another program's selection.
constexpr int kSelectionWaitMs = 1000;

struct TButtonMapping {
  unsigned int x;
  TMouseButton button;
  TShiftFlag held;
  unsigned int mask;
};

constexpr TButtonMapping kButtons[] = {
    {Button1, mbLeft, ssLeft, Button1Mask},
    {Button2, mbMiddle, ssMiddle, Button2Mask},
    {Button3, mbRight, ssRight, Button3Mask},
};

const TButtonMapping* ButtonOf(unsigned int button) {
  for (const TButtonMapping& m : kButtons) {
    if (m.x == button) return &m;
  }
  return nullptr;
}

constexpr unsigned int kAllButtons = Button1Mask | Button2Mask | Button3Mask;

}  // namespace

struct TX11Backend::Impl {
  std::unique_ptr<TX11Connection> connection;
  std::unique_ptr<TX11KeyInput> keys;
  std::unique_ptr<TX11InputMethod> method;
  ::Window requestor = 0;  // never mapped: owns our selections and takes transfers
  std::unique_ptr<TX11Selections> selections;
  std::unique_ptr<TX11Drop> drop;
  std::map<::Window, TX11Window*> windows;
  std::deque<TInputEvent> pending;
  unsigned int heldButtons = 0;  // X button masks
  ::Window dragWindow = 0;
  int lastRootX = -1;
  int lastRootY = -1;
  TPoint pressRoot{};           // where the drag's button went down
  bool dragKept = false;        // nothing to hand this drag to: the program moves it
  Time lastTime = CurrentTime;  // of the user's last input, for taking selections
  std::vector<pollfd> pollSet;  // kept between waits: a turn of the loop allocates nothing

  Display* Dpy() const { return connection->Dpy(); }
  TX11Window* Find(::Window window) const {
    const auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second;
  }
  void Handle(XEvent& event);
  void HandleWindow(XEvent& event, TX11Window& window);
  void HandleButton(const XButtonEvent& event, TX11Window& window);
  void HandleMotion(XEvent& event, TX11Window& window);
  void HandleClientMessage(const XClientMessageEvent& event, TX11Window& window);
  void HandleConfigure(const XConfigureEvent& event, TX11Window& window);
  bool PollDrag(TInputEvent& out);
  bool HandDragToWindowManager(TInputEvent& out, uint64_t nowMs);
  void OpenInputAfterFirstFrame();
  TShiftState HeldShift() const;
  void Push(TInputEvent::Kind kind, const TX11Window& window) {
    TInputEvent out;
    out.kind = kind;
    out.window = window.Id();
    pending.push_back(out);
  }
};

TShiftState TX11Backend::Impl::HeldShift() const {
  TShiftState shift = 0;
  for (const TButtonMapping& m : kButtons) {
    if (heldButtons & m.mask) shift |= m.held;
  }
  return shift;
}

void TX11Backend::Impl::OpenInputAfterFirstFrame() {
  if (method->Started()) return;
  bool presented = false;
  for (const auto& [handle, window] : windows) presented = presented || window->Presented();
  if (!presented) return;
  method->Start();
  StartupMilestone("input method opened");
  // Held keys repeat as presses alone, without a release between them.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(Dpy(), True, &supported);
}

TX11Backend::TX11Backend() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<TX11Backend> TX11Backend::Open(std::string& error) {
  std::unique_ptr<TX11Connection> connection = TX11Connection::Open(error);
  if (connection == nullptr) return nullptr;
  std::unique_ptr<TX11Backend> backend(new TX11Backend());
  Impl& impl = *backend->impl_;
  impl.connection = std::move(connection);
  Display* display = impl.Dpy();
  impl.keys = std::make_unique<TX11KeyInput>();
  impl.method = std::make_unique<TX11InputMethod>(
      display,
      [&impl](bool alive) {
        for (const auto& [handle, window] : impl.windows) window->DetachInput(alive);
      },
      [&impl] {
        for (const auto& [handle, window] : impl.windows) window->AttachInput(*impl.method);
      });
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  impl.requestor = XCreateWindow(display, impl.connection->Root(), -10, -10, 1, 1, 0, 0, InputOnly,
                                 CopyFromParent, CWEventMask, &attributes);
  impl.selections = std::make_unique<TX11Selections>(display, impl.requestor);
  impl.drop = std::make_unique<TX11Drop>(display, impl.requestor);
  InstallQuitSignals();
  return backend;
}

TX11Backend::~TX11Backend() {
  if (impl_->connection == nullptr) return;
  // A description copied to the clipboard outlives the program where a manager takes it.
  impl_->selections->HandOver();
  impl_->drop.reset();
  impl_->selections.reset();
  XDestroyWindow(impl_->Dpy(), impl_->requestor);
  impl_->method.reset();
  impl_->keys.reset();
}

std::unique_ptr<TBackendWindow> TX11Backend::CreateWindow(const TWindowParams& params) {
  auto window = std::make_unique<TX11Window>(*impl_->connection, params);
  window->AttachInput(*impl_->method);
  impl_->windows[window->Handle()] = window.get();
  impl_->drop->Accept(window->Handle());
  // Wrapped so that its entry in the table leaves with it.
  class TOwned : public TBackendWindow {
   public:
    TOwned(std::unique_ptr<TX11Window> window, Impl& impl)
        : window_(std::move(window)), impl_(impl) {}
    ~TOwned() override {
      impl_.windows.erase(window_->Handle());
      if (impl_.dragWindow == window_->Handle()) {
        impl_.dragWindow = 0;
        impl_.heldButtons = 0;
      }
    }
    uint32_t Id() const override { return window_->Id(); }
    void Move(int left, int top) override { window_->Move(left, top); }
    TPoint Position() const override { return window_->Position(); }
    void Show() override { window_->Show(); }
    void Hide() override { window_->Hide(); }
    void Minimize() override { window_->Minimize(); }
    void Restore() override { window_->Restore(); }
    bool Minimized() const override { return window_->Minimized(); }
    void Raise() override { window_->Raise(); }
    void SetCursor(TCursor cursor) override { window_->SetCursor(cursor); }
    void Present(const TBitmap& buffer, const std::vector<TRect>& rects) override {
      window_->Present(buffer, rects);
    }

   private:
    std::unique_ptr<TX11Window> window_;
    Impl& impl_;
  };
  return std::make_unique<TOwned>(std::move(window), *impl_);
}

uint64_t TX11Backend::NowMs() {
  return MonotonicMs();
}

bool TX11Backend::WaitEvent(TInputEvent& event, int timeoutMs, std::span<TWaitDescriptor> others) {
  Impl& impl = *impl_;
  Display* display = impl.Dpy();
  for (TWaitDescriptor& other : others) other.revents = 0;
  // The connection, the wake pipe and the quit signals, then the other loops' descriptors.
  constexpr size_t kOwn = 3;
  std::vector<pollfd>& fds = impl.pollSet;
  fds.resize(kOwn + others.size());
  for (size_t i = 0; i < others.size(); ++i) fds[kOwn + i] = {others[i].fd, others[i].events, 0};
  const uint64_t deadline = NowMs() + static_cast<uint64_t>(std::max(timeoutMs, 0));
  for (;;) {
    if (!impl.pending.empty()) {
      event = impl.pending.front();
      impl.pending.pop_front();
      return true;
    }
    // Xlib may already hold events that the descriptor will not report again.
    if (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      impl.Handle(e);
      continue;
    }
    impl.OpenInputAfterFirstFrame();
    impl.method->Poll();
    // Before any wait: the window manager must have the drag while the button is still held.
    if (impl.heldButtons != 0 && impl.HandDragToWindowManager(event, NowMs())) return true;
    const uint64_t now = NowMs();
    int wait = now >= deadline ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, 1u << 30));
    if (impl.heldButtons != 0) wait = std::min(wait, kDragPollMs);
    if (const int limit = impl.method->WaitLimitMs(); limit >= 0) wait = std::min(wait, limit);
    fds[0] = {ConnectionNumber(display), POLLIN, 0};
    fds[1] = {impl.connection->WakeDescriptor(), POLLIN, 0};
    fds[2] = {QuitSignalDescriptor(), POLLIN, 0};
    for (size_t i = kOwn; i < fds.size(); ++i) fds[i].revents = 0;
    const int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), wait);
    // A signal that came while the program was busy keeps its byte in the pipe, so the poll
    // reports it at once; there is no need to read the pipe on every pass.
    if (ready > 0 && (fds[2].revents & POLLIN) && TakeQuitSignal()) {
      event = {};
      event.kind = TInputEvent::Quit;
      return true;
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      impl.connection->DrainWake();
      event = {};
      event.kind = TInputEvent::Wake;
      return true;
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      // Reads what arrived; a closed connection ends in the I/O error handler.
      XEventsQueued(display, QueuedAfterReading);
      continue;
    }
    // Another loop's work is its own: the caller serves it before waiting again.
    bool othersReady = false;
    for (size_t i = 0; i < others.size(); ++i) {
      others[i].revents = fds[kOwn + i].revents;
      othersReady = othersReady || others[i].revents != 0;
    }
    if (othersReady) return false;
    if (ready > 0) continue;
    if (impl.heldButtons != 0 && impl.PollDrag(event)) return true;
    if (NowMs() >= deadline) return false;
  }
}

void TX11Backend::Impl::Handle(XEvent& event) {
  if (event.type == KeyPress) keys->NotePressed(event.xkey);
  // The input method sees every event first: a dead key's press is its business alone.
  if (XFilterEvent(&event, None)) return;
  if (method->HandleEvent(event)) return;
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  if (event.type == connection->ShmCompletionType()) {
    const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
    if (TX11Window* window = Find(done.drawable)) window->Presenter().Completed();
    return;
  }
  std::optional<std::string> dropped;
  ::Window target = 0;
  if (drop->HandleEvent(event, dropped, target)) {
    if (dropped) {
      if (TX11Window* window = Find(target)) {
        TInputEvent out;
        out.kind = TInputEvent::Drop;
        out.window = window->Id();
        out.text = Utf8ToCp1250(*dropped);
        if (!out.text.empty()) pending.push_back(out);
      }
    }
    return;
  }
  if (selections->HandleEvent(event)) return;
  if (TX11Window* window = Find(event.xany.window)) HandleWindow(event, *window);
}

void TX11Backend::Impl::HandleWindow(XEvent& event, TX11Window& window) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) Push(TInputEvent::Exposed, window);
      break;
    case MapNotify:
      window.Mapped();
      Push(TInputEvent::Exposed, window);
      break;
    case UnmapNotify:
      window.Unmapped();
      break;
    case DestroyNotify:
      // Another program destroyed the window (our own go from the table first): there is
      // nothing left to show, so the program closes as if asked to.
      if (event.xdestroywindow.window == window.Handle()) Push(TInputEvent::CloseRequest, window);
      break;
    case PropertyNotify: {
      bool minimized = false;
      if (event.xproperty.atom == connection->Atoms().WM_STATE && window.StateChanged(minimized)) {
        Push(minimized ? TInputEvent::Minimized : TInputEvent::Restored, window);
      }
      break;
    }
    case ConfigureNotify:
      HandleConfigure(event.xconfigure, window);
      break;
    case ReparentNotify:
      window.Reparented(event.xreparent.parent);
      break;
    case FocusIn:
    case FocusOut: {
      // Focus moving inside the window, or taken for a moment by a grab (a window manager's
      // key binding), changes nothing for the program.
      const XFocusChangeEvent& focus = event.xfocus;
      if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab) break;
      if (focus.detail == NotifyPointer || focus.detail == NotifyInferior) break;
      const bool in = event.type == FocusIn;
      if (window.Focused(in)) Push(in ? TInputEvent::Activated : TInputEvent::Deactivated, window);
      break;
    }
    case KeyPress:
    case KeyRelease:
      lastTime = event.xkey.time;
      keys->Translate(event.xkey, window.InputContext(), window.Id(), pending);
      break;
    case ButtonPress:
    case ButtonRelease:
      lastTime = event.xbutton.time;
      HandleButton(event.xbutton, window);
      break;
    case MotionNotify:
      HandleMotion(event, window);
      break;
    case LeaveNotify:
      // While a button is held the window follows the pointer, which may run ahead of it.
      if (heldButtons == 0 && event.xcrossing.detail != NotifyInferior) {
        Push(TInputEvent::MouseLeave, window);
      }
      break;
    case ClientMessage:
      HandleClientMessage(event.xclient, window);
      break;
    default:
      break;
  }
}

void TX11Backend::Impl::HandleClientMessage(const XClientMessageEvent& event, TX11Window& window) {
  const TX11Connection::TAtoms& atoms = connection->Atoms();
  if (event.message_type != atoms.WM_PROTOCOLS || event.format != 32) return;
  const auto protocol = static_cast<Atom>(event.data.l[0]);
  if (protocol == atoms.WM_DELETE_WINDOW) {
    Push(TInputEvent::CloseRequest, window);
  } else if (protocol == atoms._NET_WM_PING) {
    // Answered at once, so the window manager never thinks us hung.
    XEvent reply{};
    reply.xclient = event;
    reply.xclient.window = connection->Root();
    XSendEvent(Dpy(), connection->Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &reply);
    XFlush(Dpy());
  }
}

// Under a reparenting window manager only the synthetic notices carry the place on the screen;
// the real ones are relative to the frame.
void TX11Backend::Impl::HandleConfigure(const XConfigureEvent& event, TX11Window& window) {
  if (!event.send_event && !window.ParentIsRoot()) return;
  window.Configured(event.x, event.y, event.serial);
  // The program moves its window only in a drag, while a button is held; what arrives then are
  // late echoes of those moves, which would set the drag's origin back. Any other move (the
  // window manager's placement, a keyboard move, another program) is taken, or the pointer is
  // measured against a place the window has left.
  if (heldButtons != 0) return;
  const TPoint known = window.Position();
  if (known.X == event.x && known.Y == event.y) return;
  window.Moved(event.x, event.y);
  TInputEvent out;
  out.kind = TInputEvent::Moved;
  out.window = window.Id();
  out.x = event.x;
  out.y = event.y;
  pending.push_back(out);
}

void TX11Backend::Impl::HandleButton(const XButtonEvent& event, TX11Window& window) {
  const bool press = event.type == ButtonPress;
  if (event.button >= 4 && event.button <= 7) {
    // The wheel: a press is one step; the release says nothing more. Sideways steps have nothing
    // to scroll here.
    if (!press || event.button > 5) return;
    TInputEvent out;
    out.kind = TInputEvent::Wheel;
    out.window = window.Id();
    out.wheel = event.button == 4 ? 1 : -1;
    out.x = event.x;
    out.y = event.y;
    out.shift = ShiftOfState(event.state);
    pending.push_back(out);
    return;
  }
  const TButtonMapping* mapping = ButtonOf(event.button);
  if (mapping == nullptr) return;
  TInputEvent out;
  out.window = window.Id();
  out.button = mapping->button;
  out.x = event.x;
  out.y = event.y;
  if (press && heldButtons == 0) {
    // Something else (a window manager) may have moved the window since we last did, without a
    // notice that says where (a window manager that moves its frame and tells no one). Nothing
    // moves it while no button is held, so the press's own position is exact, and the form
    // learns it before the press: a drag starts from where the window is.
    if (window.RefreshPosition()) {
      TInputEvent moved;
      moved.kind = TInputEvent::Moved;
      moved.window = window.Id();
      moved.x = window.Position().X;
      moved.y = window.Position().Y;
      pending.push_back(moved);
    }
    window.ForgetMoves();
    dragKept = false;
    dragWindow = window.Handle();
    lastRootX = event.x_root;
    lastRootY = event.y_root;
    pressRoot = {event.x_root, event.y_root};
  } else if (heldButtons != 0) {
    const TPoint pos = window.Position();
    out.x = event.x_root - pos.X;
    out.y = event.y_root - pos.Y;
    // The last stretch of a drag may have had no motion event of its own: deliver it before
    // the release, with the button still held.
    if (!press && (event.x_root != lastRootX || event.y_root != lastRootY)) {
      TInputEvent move = out;
      move.kind = TInputEvent::MouseMove;
      move.shift = ShiftOfState(event.state & ~kAllButtons) | HeldShift();
      pending.push_back(move);
    }
    lastRootX = event.x_root;
    lastRootY = event.y_root;
  }
  heldButtons = press ? (heldButtons | mapping->mask) : (heldButtons & ~mapping->mask);
  if (heldButtons == 0) dragWindow = 0;
  out.kind = press ? TInputEvent::MouseDown : TInputEvent::MouseUp;
  out.shift = ShiftOfState(event.state & ~kAllButtons) | HeldShift();
  pending.push_back(out);
}

void TX11Backend::Impl::HandleMotion(XEvent& event, TX11Window& window) {
  // Only the newest of a run of motions matters.
  while (XEventsQueued(Dpy(), QueuedAlready) > 0) {
    XEvent next;
    XPeekEvent(Dpy(), &next);
    if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window) break;
    XNextEvent(Dpy(), &event);
  }
  const XMotionEvent& motion = event.xmotion;
  TInputEvent out;
  out.kind = TInputEvent::MouseMove;
  out.window = window.Id();
  out.shift = ShiftOfState(motion.state);
  if (heldButtons != 0) {
    // Motion events are relative to where the window was when they were made, which lags
    // behind the moves of a drag; the pointer's place on the screen does not.
    const TPoint pos = window.Position();
    out.x = motion.x_root - pos.X;
    out.y = motion.y_root - pos.Y;
    lastRootX = motion.x_root;
    lastRootY = motion.y_root;
    out.shift = ShiftOfState(motion.state & ~kAllButtons) | HeldShift();
  } else {
    out.x = motion.x;
    out.y = motion.y;
  }
  pending.push_back(out);
}

// Where the server ignores our own moves (a Wayland compositor's X server), the window manager
// is asked to carry the drag on, at once where it has answered the drag's first move with the
// window's old place and else once that move has gone unanswered; the program's side of it ends
// there. The drag so far is not lost: the place of the press goes with the request, and the window
// manager moves the window by the pointer's way from there (weston takes its own record of the
// press).
bool TX11Backend::Impl::HandDragToWindowManager(TInputEvent& out, uint64_t nowMs) {
  TX11Window* window = Find(dragWindow);
  if (window == nullptr || dragKept || !window->MoveAsked()) return false;
  using TMoves = TX11Window::TMoves;
  if (window->Moves() == TMoves::Followed) return false;
  if (window->Moves() == TMoves::Unknown && window->MoveAskedForMs(nowMs) < kMoveAnswerMs)
    return false;
  if (!connection->Supports(connection->Atoms()._NET_WM_MOVERESIZE)) {
    // Nothing to hand it to: the program keeps moving it, and asks no more in this drag.
    dragKept = true;
    return false;
  }
  unsigned int button = 0;
  for (const TButtonMapping& m : kButtons) {
    if (heldButtons & m.mask) {
      button = m.x;
      break;
    }
  }
  const TButtonMapping* mapping = ButtonOf(button);
  if (mapping == nullptr) return false;
  XUngrabPointer(Dpy(), CurrentTime);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window->Handle();
  message.xclient.message_type = connection->Atoms()._NET_WM_MOVERESIZE;
  message.xclient.format = 32;
  message.xclient.data.l[0] = pressRoot.X;
  message.xclient.data.l[1] = pressRoot.Y;
  message.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
  message.xclient.data.l[3] = static_cast<long>(button);
  message.xclient.data.l[4] = 1;  // from an application
  XSendEvent(Dpy(), connection->Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &message);
  XFlush(Dpy());
  window->ForgetMoves();
  const TPoint pos = window->Position();
  out = {};
  out.kind = TInputEvent::MouseUp;
  out.window = window->Id();
  out.button = mapping->button;
  out.x = lastRootX - pos.X;
  out.y = lastRootY - pos.Y;
  heldButtons = 0;
  dragWindow = 0;
  return true;
}

// While a button is held the pointer is read directly, so a drag goes on even when the server
// sends no motion (the window moved under a still pointer).
bool TX11Backend::Impl::PollDrag(TInputEvent& out) {
  TX11Window* window = Find(dragWindow);
  if (window == nullptr) return false;
  int rootX = 0;
  int rootY = 0;
  unsigned int mask = 0;
  if (!connection->QueryPointer(rootX, rootY, mask)) return false;
  if (rootX == lastRootX && rootY == lastRootY) return false;
  lastRootX = rootX;
  lastRootY = rootY;
  const TPoint pos = window->Position();
  out = {};
  out.kind = TInputEvent::MouseMove;
  out.window = window->Id();
  out.x = rootX - pos.X;
  out.y = rootY - pos.Y;
  out.shift = ShiftOfState(mask & ~kAllButtons) | HeldShift();
  return true;
}

TRect TX11Backend::Monitor() {
  return impl_->connection->Monitor();
}

int TX11Backend::PixelsPerInch() {
  return impl_->connection->PixelsPerInch();
}

std::string TX11Backend::KeysymName(uint32_t keysym) {
  return NameOfKeysym(keysym);
}

void TX11Backend::Wake() {
  impl_->connection->Wake();
}

std::string TX11Backend::ClipboardText() {
  return Utf8ToCp1250(
      impl_->selections->Read(impl_->connection->Atoms().CLIPBOARD, kSelectionWaitMs));
}

// Asked of the owner's list of types, so opening a menu never moves a large clipboard.
bool TX11Backend::ClipboardHasText() {
  return impl_->selections->OffersText(impl_->connection->Atoms().CLIPBOARD, kSelectionWaitMs);
}

void TX11Backend::SetClipboardText(const std::string& text) {
  impl_->selections->Own(impl_->connection->Atoms().CLIPBOARD, ToExternalText(text),
                         impl_->lastTime);
}

std::string TX11Backend::PrimarySelectionText() {
  return Utf8ToCp1250(impl_->selections->Read(XA_PRIMARY, kSelectionWaitMs));
}

void TX11Backend::SetPrimarySelectionText(const std::string& text) {
  impl_->selections->Own(XA_PRIMARY, ToExternalText(text), impl_->lastTime);
}
