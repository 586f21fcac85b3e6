#include "platform/backend/x11/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/printable_text.h"
#include "platform/ui/pixels_per_inch.h"

namespace {

// A server that takes the connection and then says nothing would hold the start for ever.
constexpr auto kConnectLimit = std::chrono::seconds(5);
// The fewest bits per pixel the back buffer can be shown in.
constexpr int kLeastDepth = 15;
constexpr const char* kNeedsX11 = "; Onirka needs an X11 display (XWayland on a Wayland desktop)";

std::atomic<unsigned long> errorCount{0};

// Requests that may fail by design (the focus given to a window that is not viewable yet, a
// property of a window that has just gone) must never end the program, which Xlib's default
// handler would do.
int CountError(Display*, XErrorEvent*) {
  errorCount.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// Once the display is gone there is nothing left to show or save, and tearing the windows down
// on a dead connection can hang; end at once.
int DisplayLost(Display*) {
  static const char message[] = "onirka: the connection to the display was lost\n";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  std::_Exit(1);
}

// XOpenDisplay on a thread of its own, waited for a bounded time. A server that never answers
// leaves the thread blocked; the program then ends anyway, and the thread with it.
struct TConnectAttempt {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  Display* display = nullptr;
};

enum class TConnectResult { Opened, Refused, Silent, NoThread };

// `why` receives the reason when no thread could be started (a process limit reached).
TConnectResult ConnectBounded(Display*& display, std::string& why) {
  auto attempt = std::make_shared<TConnectAttempt>();
  std::thread waiter;
  try {
    waiter = std::thread([attempt] {
      Display* opened = XOpenDisplay(nullptr);
      std::lock_guard lock(attempt->mutex);
      if (attempt->abandoned) {
        // Too late: nobody will use it.
        if (opened != nullptr) XCloseDisplay(opened);
        return;
      }
      attempt->display = opened;
      attempt->finished = true;
      attempt->done.notify_one();
    });
  } catch (const std::system_error& e) {
    why = e.code().message();
    return TConnectResult::NoThread;
  }
  waiter.detach();
  std::unique_lock lock(attempt->mutex);
  if (!attempt->done.wait_for(lock, kConnectLimit, [&] { return attempt->finished; })) {
    attempt->abandoned = true;
    return TConnectResult::Silent;
  }
  display = attempt->display;
  return display != nullptr ? TConnectResult::Opened : TConnectResult::Refused;
}

std::string DisplayName() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr ? PrintableText(name) : std::string();
}

}  // namespace

unsigned long TX11Connection::ErrorCount() {
  return errorCount.load(std::memory_order_relaxed);
}

std::unique_ptr<TX11Connection> TX11Connection::Open(std::string& error) {
  const std::string name = DisplayName();
  if (name.empty()) {
    error = std::string("cannot open the window: DISPLAY is not set") + kNeedsX11;
    return nullptr;
  }
  Display* display = nullptr;
  std::string why;
  switch (ConnectBounded(display, why)) {
    case TConnectResult::Refused:
      error = "cannot open the window: no X server answers at DISPLAY=" + name + kNeedsX11;
      return nullptr;
    case TConnectResult::Silent:
      error = "cannot open the window: the X server at DISPLAY=" + name +
              " did not answer within " +
              std::to_string(std::chrono::seconds(kConnectLimit).count()) + " seconds" + kNeedsX11;
      return nullptr;
    case TConnectResult::NoThread:
      error = "cannot open the window: no thread could be started to connect to DISPLAY=" + name +
              " (" + why + ")";
      return nullptr;
    case TConnectResult::Opened:
      break;
  }
  XSetErrorHandler(CountError);
  XSetIOErrorHandler(DisplayLost);
  std::unique_ptr<TX11Connection> connection(new TX11Connection());
  connection->display_ = display;
  if (!connection->Setup(error)) return nullptr;
  return connection;
}

bool TX11Connection::Setup(std::string& error) {
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  XVisualInfo wanted{};
  wanted.visualid = XVisualIDFromVisual(DefaultVisual(display_, screen_));
  int count = 0;
  XVisualInfo* info = XGetVisualInfo(display_, VisualIDMask, &wanted, &count);
  const int depth = DefaultDepth(display_, screen_);
  int bitsPerPixel = 0;
  int formats = 0;
  if (XPixmapFormatValues* list = XListPixmapFormats(display_, &formats)) {
    for (int i = 0; i < formats; ++i) {
      if (list[i].depth == depth) bitsPerPixel = list[i].bits_per_pixel;
    }
    XFree(list);
  }
  if (info != nullptr && count > 0 && info->c_class == TrueColor && depth >= kLeastDepth) {
    format_ =
        TPixelFormat(static_cast<uint32_t>(info->red_mask), static_cast<uint32_t>(info->green_mask),
                     static_cast<uint32_t>(info->blue_mask), bitsPerPixel);
  }
  if (info != nullptr) XFree(info);
  // The back buffer could not be shown, and the window would stay black for its whole life:
  // better to say so before anything is written.
  if (!format_.Valid()) {
    error = "the display has " + std::to_string(depth) + " bits per pixel; at least " +
            std::to_string(kLeastDepth) + " (thousands of colours) are needed";
    return false;
  }
  visual_ = DefaultVisual(display_, screen_);
  depth_ = depth;
  if (const char* dpi = XGetDefault(display_, "Xft", "dpi")) {
    pixelsPerInch_ = PixelsPerInchFromSetting(dpi);
  }
  // Shared memory only where the server runs on this machine and stores pixels as we write them.
  const char* displayString = DisplayString(display_);
  const bool local = displayString[0] == ':' || std::string(displayString).rfind("unix:", 0) == 0;
  shm_ = local && ImageByteOrder(display_) == LSBFirst && XShmQueryExtension(display_);
  if (shm_) shmCompletion_ = XShmGetEventBase(display_) + ShmCompletion;
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_STATE",
                         "WM_CHANGE_STATE",
                         "_NET_WM_PING",
                         "_NET_WM_PID",
                         "_NET_WM_NAME",
                         "_NET_WM_ICON",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_HIDDEN",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_ACTIVE_WINDOW",
                         "_NET_WM_MOVERESIZE",
                         "_NET_SUPPORTED",
                         "_MOTIF_WM_HINTS",
                         "UTF8_STRING",
                         "CLIPBOARD"};
  constexpr int kNames = sizeof names / sizeof names[0];
  static_assert(sizeof(TAtoms) == kNames * sizeof(Atom));
  // One round trip for all of them. They are made where missing: on a server where no window
  // manager has run yet _MOTIF_WM_HINTS does not exist, and a manager that starts later must
  // still find the window marked borderless.
  Atom atoms[kNames];
  XInternAtoms(display_, const_cast<char**>(names), kNames, False, atoms);
  std::memcpy(&atoms_, atoms, sizeof atoms);
  return true;
}

Cursor TX11Connection::CursorFor(TCursor cursor) {
  const int index = cursor == crHandPoint ? 1 : cursor == crIBeam ? 2 : 0;
  if (cursors_[index] == None) {
    constexpr unsigned int kShapes[] = {XC_left_ptr, XC_hand2, XC_xterm};
    cursors_[index] = XCreateFontCursor(display_, kShapes[index]);
  }
  return cursors_[index];
}

TX11Connection::~TX11Connection() {
  if (wake_ >= 0) close(wake_);
  if (display_ != nullptr) XCloseDisplay(display_);
}

void TX11Connection::Wake() {
  const uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
}

void TX11Connection::DrainWake() {
  uint64_t count = 0;
  (void)!read(wake_, &count, sizeof count);
}

bool TX11Connection::QueryPointer(int& rootX, int& rootY, unsigned int& mask) {
  ::Window rootReturn = 0;
  ::Window child = 0;
  int winX = 0;
  int winY = 0;
  return XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask) !=
         False;
}

bool TX11Connection::HasWindowManager() {
  const std::string selection = "WM_S" + std::to_string(screen_);
  return XGetSelectionOwner(display_, Intern(selection.c_str())) != None;
}

bool TX11Connection::Supports(Atom atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display_, root_, atoms_._NET_SUPPORTED, 0, 4096, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_ATOM && format == 32) {
      const auto* list = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count && !found; ++i) found = list[i] == atom;
    }
    XFree(data);
  }
  return found;
}

TRect TX11Connection::Monitor() {
  const TRect screen{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display_, &eventBase, &errorBase) ||
      !XRRQueryVersion(display_, &major, &minor) || major < 1 || (major == 1 && minor < 5)) {
    return screen;
  }
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count);
  if (monitors == nullptr) return screen;
  TRect chosen = screen;
  bool found = false;
  // Any client can declare a monitor, anywhere: one that shows nothing of the screen would put
  // the window where no one sees it, and counts as none.
  auto onScreen = [&](const XRRMonitorInfo& m) {
    return !Bounds(m.x, m.y, m.width, m.height).Intersect(screen).IsEmpty();
  };
  for (int i = 0; i < count && !found; ++i) {
    if (monitors[i].primary && onScreen(monitors[i])) {
      chosen = Bounds(monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height);
      found = true;
    }
  }
  if (!found) {
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    if (QueryPointer(x, y, mask)) {
      for (int i = 0; i < count && !found; ++i) {
        const TRect r = Bounds(monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height);
        if (r.Contains(x, y) && onScreen(monitors[i])) {
          chosen = r;
          found = true;
        }
      }
    }
  }
  XRRFreeMonitors(monitors);
  if (chosen.IsEmpty()) return screen;
  return chosen;
}
