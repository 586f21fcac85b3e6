#include "platform/backend/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>

#include "platform/backend/sdl/mouse_buttons.h"
#include "platform/backend/sdl/surface_copy.h"
#include "platform/backend/sdl/virtual_keys.h"
#include "platform/core/cp1250.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/pixels_per_inch.h"

namespace {

constexpr const char* kWmClass = "onirka";
// While a button is held the pointer is polled this often, so a drag never waits for an event.
constexpr int kDragPollMs = 10;
// The fewest bits per pixel a window surface can be made with.
constexpr int kLeastDepth = 15;

// SDL wakes its own event wait by sending an event to the window over a second connection.
// When the window closes at that moment the server may destroy it first, and Xlib's default
// handler would end the program with status 1 for that harmless BadWindow.
XErrorHandler previousXErrorHandler = nullptr;
// Once the display is gone there is nothing left to show or save, and tearing the windows down
// on a dead connection can hang; end at once.
int DisplayLost(Display*) {
  static const char message[] = "onirka: the connection to the display was lost\n";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  std::_Exit(1);
}

// SDL turns SIGINT and SIGTERM into a quit message, which the program reads once start-up is
// over, after the temporary files are gone. A hang-up (the terminal closed, the session ended)
// takes the same way; by default it would end the program on the spot, in the middle of loading.
void HangUpAsTerminate(int) {
  raise(SIGTERM);
}

void RouteHangUpThroughQuit() {
  struct sigaction terminate {};
  struct sigaction hangUp {};
  if (sigaction(SIGTERM, nullptr, &terminate) != 0 || sigaction(SIGHUP, nullptr, &hangUp) != 0)
    return;
  const bool sdlHandlesTerminate = (terminate.sa_flags & SA_SIGINFO) == 0 &&
                                   terminate.sa_handler != SIG_DFL &&
                                   terminate.sa_handler != SIG_IGN;
  // Started with hang-ups ignored (nohup): leave it so.
  if (!sdlHandlesTerminate || hangUp.sa_handler != SIG_DFL) return;
  struct sigaction route {};
  route.sa_handler = HangUpAsTerminate;
  sigemptyset(&route.sa_mask);
  sigaction(SIGHUP, &route, nullptr);
}

int IgnoreLateWakeup(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousXErrorHandler != nullptr ? previousXErrorHandler(display, error) : 0;
}

TShiftState ShiftOf(Uint16 mod) {
  TShiftState shift = 0;
  if (mod & KMOD_SHIFT) shift |= ssShift;
  if (mod & KMOD_CTRL) shift |= ssCtrl;
  if (mod & KMOD_ALT) shift |= ssAlt;
  return shift;
}

// Dragging and placing the window need X11; said with every failure to reach it.
constexpr const char* kNeedsX11 = "; Onirka needs an X11 display (XWayland on a Wayland desktop)";

// A connection of our own, before SDL opens its one: it says plainly when there is no X server
// to talk to (SDL's answer would be vaguer) and what the screen is like. Null with the error.
Display* OpenOwnDisplay(std::string& error) {
  const char* name = std::getenv("DISPLAY");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    error = name == nullptr || *name == '\0'
                ? std::string("cannot open the window: DISPLAY is not set")
                : std::string("cannot open the window: no X server answers at DISPLAY=") + name;
    error += kNeedsX11;
    return nullptr;
  }
  // SDL gives no window surface on a palette display, and the window would stay black for its
  // whole life: better to say so before anything is written.
  const int depth = DefaultDepth(display, DefaultScreen(display));
  if (depth < kLeastDepth) {
    XCloseDisplay(display);
    error = "the display has " + std::to_string(depth) + " bits per pixel; at least " +
            std::to_string(kLeastDepth) + " (thousands of colours) are needed";
    return nullptr;
  }
  return display;
}

}  // namespace

class TSdlWindow;

struct TSdlBackend::Impl {
  Display* display = nullptr;  // SDL's own connection, for the pointer
  std::map<Uint32, TSdlWindow*> windows;
  std::deque<TInputEvent> pending;  // events made from one SDL event, waiting their turn
  uint32_t heldButtons = 0;
  uint32_t dragWindow = 0;
  int lastRootX = -1;
  int lastRootY = -1;
  SDL_Cursor* arrow = nullptr;
  SDL_Cursor* hand = nullptr;
  SDL_Cursor* ibeam = nullptr;
  SDL_Cursor* CursorFor(TCursor cursor);
  int pixelsPerInch = kDefaultPixelsPerInch;  // the desktop's setting when the program started

  bool QueryPointer(SDL_Window* window, int& rootX, int& rootY, Uint32& buttons);
  // Each turns an SDL event into what the program is told, if anything, and queues it in pending;
  // only WaitEvent takes from there.
  void Translate(const SDL_Event& e);
  void TranslateWindow(const SDL_WindowEvent& e);
  void TranslateMouse(const SDL_Event& e);
  void TranslateWheel(const SDL_MouseWheelEvent& e);
  void TranslateKey(const SDL_KeyboardEvent& e);
  void TranslateText(const SDL_TextInputEvent& e);
  void TranslateDrop(const SDL_DropEvent& e);
  bool PollDrag(TInputEvent& out);
};

class TSdlWindow : public TBackendWindow {
 public:
  TSdlWindow(TSdlBackend::Impl& backend, SDL_Window* window, int left, int top)
      : backend_(backend), window_(window), left_(left), top_(top) {
    backend_.windows[SDL_GetWindowID(window_)] = this;
  }
  ~TSdlWindow() override {
    backend_.windows.erase(SDL_GetWindowID(window_));
    SDL_DestroyWindow(window_);
  }
  uint32_t Id() const override { return SDL_GetWindowID(window_); }
  // Remembered, not read back: window moves are asynchronous on X11, and drag co-ordinates
  // must agree with the place the program last asked for.
  void Move(int left, int top) override {
    left_ = left;
    top_ = top;
    SDL_SetWindowPosition(window_, left, top);
  }
  TPoint Position() const override { return {left_, top_}; }
  void Show() override { SDL_ShowWindow(window_); }
  void Hide() override { SDL_HideWindow(window_); }
  void Minimize() override { SDL_MinimizeWindow(window_); }
  void Restore() override { SDL_RestoreWindow(window_); }
  bool Minimized() const override {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
  }
  void Raise() override {
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
  }
  void SetCursor(TCursor cursor) override {
    SDL_Cursor* c = backend_.CursorFor(cursor);
    if (c != nullptr && SDL_GetCursor() != c) SDL_SetCursor(c);
  }
  void Present(const TBitmap& buffer, const std::vector<TRect>& rects) override;
  void RefreshPosition() { SDL_GetWindowPosition(window_, &left_, &top_); }
  void Moved(int left, int top) {
    left_ = left;
    top_ = top;
  }
  SDL_Window* Handle() const { return window_; }

 private:
  TSdlBackend::Impl& backend_;
  SDL_Window* window_;
  int left_;
  int top_;
};

void TSdlWindow::Present(const TBitmap& buffer, const std::vector<TRect>& rects) {
  const std::vector<TRect> copied = CopyToSurface(buffer, rects, SDL_GetWindowSurface(window_));
  if (copied.empty()) return;
  std::vector<SDL_Rect> sdlRects;
  sdlRects.reserve(copied.size());
  for (const TRect& r : copied) sdlRects.push_back({r.Left, r.Top, r.Width(), r.Height()});
  SDL_UpdateWindowSurfaceRects(window_, sdlRects.data(), static_cast<int>(sdlRects.size()));
}

bool TSdlBackend::Impl::QueryPointer(SDL_Window* window, int& rootX, int& rootY, Uint32& buttons) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Window root = 0;
  ::Window child = 0;
  int winX = 0;
  int winY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY,
                     &winX, &winY, &mask)) {
    return false;
  }
  buttons = 0;
  if (mask & Button1Mask) buttons |= SDL_BUTTON_LMASK;
  if (mask & Button2Mask) buttons |= SDL_BUTTON_MMASK;
  if (mask & Button3Mask) buttons |= SDL_BUTTON_RMASK;
  return true;
}

// While a button is held the pointer is read directly: motion events are relative to where the
// window was when they were generated, which lags behind the moves of a drag.
bool TSdlBackend::Impl::PollDrag(TInputEvent& out) {
  const auto it = windows.find(dragWindow);
  if (it == windows.end()) return false;
  int rootX = 0;
  int rootY = 0;
  Uint32 buttons = 0;
  if (!QueryPointer(it->second->Handle(), rootX, rootY, buttons)) return false;
  if (rootX == lastRootX && rootY == lastRootY) return false;
  lastRootX = rootX;
  lastRootY = rootY;
  const TPoint pos = it->second->Position();
  out = {};
  out.kind = TInputEvent::MouseMove;
  out.window = dragWindow;
  out.x = rootX - pos.X;
  out.y = rootY - pos.Y;
  out.shift = HeldButtonsOf(buttons) | ShiftOf(static_cast<Uint16>(SDL_GetModState()));
  return true;
}

void TSdlBackend::Impl::Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: {
      TInputEvent out;
      out.kind = TInputEvent::Quit;
      pending.push_back(out);
      break;
    }
    case SDL_WINDOWEVENT:
      TranslateWindow(e.window);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
      TranslateMouse(e);
      break;
    case SDL_MOUSEWHEEL:
      TranslateWheel(e.wheel);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(e.key);
      break;
    case SDL_TEXTINPUT:
      TranslateText(e.text);
      break;
    case SDL_DROPTEXT:
    case SDL_DROPFILE:
      TranslateDrop(e.drop);
      break;
    case SDL_USEREVENT: {
      TInputEvent out;
      out.kind = TInputEvent::Wake;
      pending.push_back(out);
      break;
    }
    default:
      break;
  }
}

void TSdlBackend::Impl::TranslateWindow(const SDL_WindowEvent& e) {
  TInputEvent out;
  out.window = e.windowID;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      out.kind = TInputEvent::CloseRequest;
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
      out.kind = TInputEvent::Exposed;
      break;
    case SDL_WINDOWEVENT_RESTORED:
      out.kind = TInputEvent::Restored;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      out.kind = TInputEvent::Minimized;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      out.kind = TInputEvent::Activated;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      out.kind = TInputEvent::Deactivated;
      break;
    case SDL_WINDOWEVENT_LEAVE:
      out.kind = TInputEvent::MouseLeave;
      break;
    case SDL_WINDOWEVENT_MOVED: {
      // The program moves its window only in a drag, while a button is held; what arrives
      // then are late echoes of those moves, which would set the drag's origin back. Any
      // other move (the window manager's placement, a keyboard move, another program) is
      // taken, or the pointer is measured against a place the window has left.
      if (heldButtons != 0) return;
      const auto it = windows.find(e.windowID);
      if (it == windows.end()) return;
      it->second->Moved(e.data1, e.data2);
      out.kind = TInputEvent::Moved;
      out.x = e.data1;
      out.y = e.data2;
      break;
    }
    default:
      return;
  }
  pending.push_back(out);
}

void TSdlBackend::Impl::TranslateMouse(const SDL_Event& e) {
  std::optional<TMouseButton> button;
  if (e.type != SDL_MOUSEMOTION) {
    button = MouseButtonOf(e.button.button);
    if (!button) return;
  }
  const Uint32 id = e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID;
  const auto it = windows.find(id);
  if (it == windows.end()) return;
  TSdlWindow* window = it->second;
  int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
  int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
  int rootX = 0;
  int rootY = 0;
  Uint32 buttons = 0;
  bool pointerMoved = false;
  if (e.type == SDL_MOUSEBUTTONDOWN && heldButtons == 0) {
    // Something else (a window manager) may have moved the window since we last did. Nothing
    // moves it while no button is held, so the press's own position is exact, while the
    // pointer may have gone on by the time a busy program reads it.
    window->RefreshPosition();
    dragWindow = id;
    const TPoint pos = window->Position();
    lastRootX = x + pos.X;
    lastRootY = y + pos.Y;
  } else if (QueryPointer(window->Handle(), rootX, rootY, buttons)) {
    const TPoint pos = window->Position();
    x = rootX - pos.X;
    y = rootY - pos.Y;
    pointerMoved = rootX != lastRootX || rootY != lastRootY;
    lastRootX = rootX;
    lastRootY = rootY;
  }
  TInputEvent out;
  out.window = id;
  out.x = x;
  out.y = y;
  out.shift = ShiftOf(static_cast<Uint16>(SDL_GetModState()));
  if (e.type == SDL_MOUSEMOTION) {
    out.kind = TInputEvent::MouseMove;
    out.shift |= HeldButtonsOf(e.motion.state);
    pending.push_back(out);
    return;
  }
  out.kind = e.type == SDL_MOUSEBUTTONDOWN ? TInputEvent::MouseDown : TInputEvent::MouseUp;
  out.button = *button;
  const Uint32 mask = SDL_BUTTON(e.button.button);
  // The last stretch of a drag may have had no motion event of its own: deliver it before the
  // release, with the button still held.
  if (e.type == SDL_MOUSEBUTTONUP && pointerMoved && heldButtons != 0) {
    TInputEvent move = out;
    move.kind = TInputEvent::MouseMove;
    move.shift |= HeldButtonsOf(heldButtons);
    pending.push_back(move);
  }
  heldButtons = e.type == SDL_MOUSEBUTTONDOWN ? (heldButtons | mask) : (heldButtons & ~mask);
  out.shift |= HeldButtonsOf(heldButtons);
  pending.push_back(out);
}

void TSdlBackend::Impl::TranslateWheel(const SDL_MouseWheelEvent& e) {
  TInputEvent out;
  out.kind = TInputEvent::Wheel;
  out.window = e.windowID;
  out.wheel = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
  if (out.wheel == 0) return;
  // The wheel goes to what is under the pointer, measured as motion is.
  const auto it = windows.find(e.windowID);
  int rootX = 0;
  int rootY = 0;
  Uint32 buttons = 0;
  if (it == windows.end() || !QueryPointer(it->second->Handle(), rootX, rootY, buttons)) return;
  const TPoint pos = it->second->Position();
  out.x = rootX - pos.X;
  out.y = rootY - pos.Y;
  out.shift = HeldButtonsOf(buttons) | ShiftOf(static_cast<Uint16>(SDL_GetModState()));
  pending.push_back(out);
}

void TSdlBackend::Impl::TranslateKey(const SDL_KeyboardEvent& e) {
  TInputEvent out;
  out.window = e.windowID;
  out.shift = ShiftOf(e.keysym.mod);
  // Without a window manager Alt+F4 is only a key; it is the system close command all the same.
  if (e.type == SDL_KEYDOWN && e.keysym.sym == SDLK_F4 && (e.keysym.mod & KMOD_LALT)) {
    out.kind = TInputEvent::CloseRequest;
  } else {
    out.kind = e.type == SDL_KEYDOWN ? TInputEvent::KeyDown : TInputEvent::KeyUp;
    out.key = VirtualKeyOf(e.keysym.scancode, e.keysym.sym);
  }
  pending.push_back(out);
}

void TSdlBackend::Impl::TranslateText(const SDL_TextInputEvent& e) {
  if (SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) return;
  TInputEvent out;
  out.kind = TInputEvent::Text;
  out.window = e.windowID;
  out.text = Utf8ToCp1250(e.text);
  if (!out.text.empty()) pending.push_back(out);
}

// Only text goes into a search: a dropped file's name is not what the user meant to find.
void TSdlBackend::Impl::TranslateDrop(const SDL_DropEvent& e) {
  if (e.type == SDL_DROPTEXT && e.file != nullptr) {
    TInputEvent out;
    out.kind = TInputEvent::Drop;
    out.window = e.windowID;
    out.text = Utf8ToCp1250(e.file);
    if (!out.text.empty()) pending.push_back(out);
  }
  SDL_free(e.file);
}

TSdlBackend::TSdlBackend() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<TSdlBackend> TSdlBackend::Open(std::string& error) {
  setenv("SDL_VIDEO_X11_WMCLASS", kWmClass, 0);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_PING, "1");
  // A small tool must not keep the screen saver and the screen lock away, nor ask the
  // compositor to step aside; SDL does both by default.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Dragging and placing the window need X11 (XWayland on a Wayland desktop). Without an X
  // server SDL would fall through to drivers that show nothing, and the program would run on
  // unseen, so neither the environment nor anything else may choose another driver.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  Display* own = OpenOwnDisplay(error);
  if (own == nullptr) return nullptr;
  int ppi = kDefaultPixelsPerInch;
  if (const char* dpi = XGetDefault(own, "Xft", "dpi")) ppi = PixelsPerInchFromSetting(dpi);
  // Before SDL_Init: SDL keeps the handler it finds and puts it back before closing its
  // connections, which is when such an error is read.
  previousXErrorHandler = XSetErrorHandler(IgnoreLateWakeup);
  XSetIOErrorHandler(DisplayLost);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    XCloseDisplay(own);
    error = std::string("SDL cannot use the X server (") + SDL_GetError() + ")" + kNeedsX11;
    return nullptr;
  }
  // On a server where no window manager has run yet the atom is missing, and SDL would then
  // not mark the window borderless for a manager that starts later. Made once SDL's connection
  // is open: were ours the server's only client, closing it could reset the server and lose it.
  XInternAtom(own, "_MOTIF_WM_HINTS", False);
  XCloseDisplay(own);
  RouteHangUpThroughQuit();
  std::unique_ptr<TSdlBackend> backend(new TSdlBackend());
  backend->impl_->pixelsPerInch = ppi;
  SDL_StartTextInput();
  return backend;
}

// Each is made when first needed: loading the cursor theme's files is start-up time that the
// first frame can do without.
SDL_Cursor* TSdlBackend::Impl::CursorFor(TCursor cursor) {
  SDL_Cursor*& made = cursor == crHandPoint ? hand : cursor == crIBeam ? ibeam : arrow;
  if (made == nullptr) {
    made = SDL_CreateSystemCursor(cursor == crHandPoint ? SDL_SYSTEM_CURSOR_HAND
                                  : cursor == crIBeam   ? SDL_SYSTEM_CURSOR_IBEAM
                                                        : SDL_SYSTEM_CURSOR_ARROW);
  }
  return made;
}

TSdlBackend::~TSdlBackend() {
  for (SDL_Cursor* c : {impl_->arrow, impl_->hand, impl_->ibeam}) {
    if (c != nullptr) SDL_FreeCursor(c);
  }
  SDL_Quit();
}

std::unique_ptr<TBackendWindow> TSdlBackend::CreateWindow(const TWindowParams& params) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!params.dialog) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* window = SDL_CreateWindow(Cp1250ToUtf8(params.title).c_str(), params.left, params.top,
                                        params.width, params.height, flags);
  if (window == nullptr) return nullptr;
  if (params.icon != nullptr && params.icon->Width() > 0) {
    std::vector<Uint32> argb(params.icon->Pixels(),
                             params.icon->Pixels() + params.icon->Width() * params.icon->Height());
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), params.icon->Width(), params.icon->Height(),
                                           32, params.icon->Width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon != nullptr) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
  }
  return std::make_unique<TSdlWindow>(*impl_, window, params.left, params.top);
}

uint64_t TSdlBackend::NowMs() {
  return SDL_GetTicks64();
}

bool TSdlBackend::WaitEvent(TInputEvent& event, int timeoutMs) {
  const uint64_t deadline = NowMs() + static_cast<uint64_t>(std::max(timeoutMs, 0));
  for (;;) {
    if (!impl_->pending.empty()) {
      event = impl_->pending.front();
      impl_->pending.pop_front();
      return true;
    }
    const uint64_t now = NowMs();
    int wait = now >= deadline ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, 1u << 30));
    if (impl_->heldButtons != 0) wait = std::min(wait, kDragPollMs);
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, wait)) {
      impl_->Translate(e);
      continue;
    }
    if (impl_->heldButtons != 0 && impl_->PollDrag(event)) return true;
    if (NowMs() >= deadline) return false;
  }
}

TPoint TSdlBackend::ScreenSize() {
  SDL_Rect bounds{0, 0, 1024, 768};
  SDL_GetDisplayBounds(0, &bounds);
  return {bounds.w, bounds.h};
}

int TSdlBackend::PixelsPerInch() {
  return impl_->pixelsPerInch;
}

void TSdlBackend::Wake() {
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

namespace {
// SDL hands out UTF-8 that the caller frees with SDL_free.
std::string TakeSdlText(char* text) {
  if (text == nullptr) return {};
  std::string result = Utf8ToCp1250(text);
  SDL_free(text);
  return result;
}
}  // namespace

std::string TSdlBackend::ClipboardText() {
  return TakeSdlText(SDL_GetClipboardText());
}

void TSdlBackend::SetClipboardText(const std::string& text) {
  SDL_SetClipboardText(ToExternalText(text).c_str());
}

std::string TSdlBackend::PrimarySelectionText() {
  return TakeSdlText(SDL_GetPrimarySelectionText());
}

void TSdlBackend::SetPrimarySelectionText(const std::string& text) {
  SDL_SetPrimarySelectionText(ToExternalText(text).c_str());
}
