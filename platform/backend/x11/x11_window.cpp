#include "platform/backend/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <vector>

#include "platform/backend/x11/x11_connection.h"
#include "platform/backend/x11/x11_input_method.h"
#include "platform/core/cp1250.h"
#include "platform/core/monotonic_clock.h"
#include "platform/core/utf8.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/smooth_scale.h"

namespace {

constexpr const char* kWmClass = "onirka";
constexpr int kIconSizes[] = {16, 32, 48, 64};

// AttachInput passes this mask again in full, because XSelectInput replaces the earlier selection.
constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                            LeaveWindowMask | StructureNotifyMask | FocusChangeMask |
                            PropertyChangeMask;

// The window manager's Motif hints: only the decorations field is set.
struct TMotifHints {
  // Xlib reads this struct as an array of longs, so the order, type and number of the fields must
  // match the five items sent in SetProperties.
  unsigned long flags = 2;
  unsigned long functions = 0;
  unsigned long decorations = 0;
  long inputMode = 0;
  unsigned long status = 0;
};

// The icon at one size, smoothly scaled from the icon's own pixels where the size differs.
void AppendIcon(std::vector<unsigned long>& data, const TBitmap& icon, int size) {
  std::unique_ptr<TBitmap> scaled;
  const TBitmap* source = &icon;
  if (icon.Width() != size || icon.Height() != size) {
    scaled = ScaleSmooth(icon, size, icon.Width(), size, size);
    // Nothing has been appended yet, so a size that fails to scale is left out whole and the list
    // stays well formed.
    if (scaled == nullptr) return;
    source = scaled.get();
  }
  // Each image is its width, its height, then its pixels row by row: size 16 adds 2 + 256 = 258
  // items.
  data.push_back(static_cast<unsigned long>(size));
  data.push_back(static_cast<unsigned long>(size));
  const TPixel* pixels = source->Pixels();
  // Scaling blends the transparent edge into its neighbours: keep each pixel's alpha from the
  // nearest pixel of the original.
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Integer division maps back to the original: for a 48-pixel icon at size 16, x = 5 reads
      // column 15. As x stays below size, the result stays below the icon's width.
      const uint32_t alpha =
          icon.Pixel(x * icon.Width() / size, y * icon.Height() / size) & 0xFF000000u;
      data.push_back((pixels[y * size + x] & 0xFFFFFFu) | alpha);
    }
  }
}

}  // namespace

TX11Window::TX11Window(TX11Connection& connection, const TWindowParams& params)
    : connection_(connection), left_(params.left), top_(params.top) {
  Display* display = connection_.Dpy();
  XSetWindowAttributes attributes{};
  // Nothing is painted by the server: the first frame comes from us, with no flash before it.
  attributes.background_pixmap = None;
  // Without an explicit border pixel the border is copied from the parent, which fails when the
  // depths differ.
  attributes.border_pixel = 0;
  // On a resize the server keeps the old contents at the top left instead of discarding them.
  attributes.bit_gravity = NorthWestGravity;
  attributes.colormap = DefaultColormap(display, connection_.ScreenNumber());
  attributes.event_mask = kEventMask;
  // The server rejects a zero width or height, hence the minimum of 1.
  handle_ = XCreateWindow(display, connection_.Root(), params.left, params.top,
                          static_cast<unsigned>(std::max(params.width, 1)),
                          static_cast<unsigned>(std::max(params.height, 1)), 0, connection_.Depth(),
                          InputOutput, connection_.VisualOf(),
                          CWBackPixmap | CWBorderPixel | CWBitGravity | CWColormap | CWEventMask,
                          &attributes);
  presenter_ = std::make_unique<TX11Presenter>(connection_, handle_);
  SetProperties(params);
}

TX11Window::~TX11Window() {
  // The input context and the presenter were made for this window, so both go before it.
  if (context_ != nullptr) XDestroyIC(context_);
  presenter_.reset();
  XDestroyWindow(connection_.Dpy(), handle_);
  XFlush(connection_.Dpy());
}

void TX11Window::AttachInput(TX11InputMethod& method) {
  if (context_ != nullptr) return;
  long filterMask = 0;
  context_ = method.CreateContext(handle_, filterMask);
  if (filterMask != 0) XSelectInput(connection_.Dpy(), handle_, kEventMask | filterMask);
  if (context_ != nullptr && focused_) XSetICFocus(context_);
}

void TX11Window::DetachInput(bool alive) {
  if (context_ != nullptr && alive) XDestroyIC(context_);
  context_ = nullptr;
}

void TX11Window::SetProperties(const TWindowParams& params) {
  Display* display = connection_.Dpy();
  const TX11Connection::TAtoms& atoms = connection_.Atoms();
  const std::string title = Cp1250ToUtf8(params.title);

  XSizeHints* size = XAllocSizeHints();
  size->flags = PPosition | USPosition | PMinSize | PMaxSize;
  size->x = params.left;
  size->y = params.top;
  size->min_width = size->max_width = params.width;
  size->min_height = size->max_height = params.height;
  XWMHints* hints = XAllocWMHints();
  hints->flags = InputHint | StateHint;
  hints->input = True;
  hints->initial_state = NormalState;
  XClassHint* classHint = XAllocClassHint();
  classHint->res_name = const_cast<char*>(kWmClass);
  classHint->res_class = const_cast<char*>(kWmClass);
  // A title Latin-1 can carry goes as ICCCM's STRING, converted here: Xlib's own conversion,
  // which takes any text, first loads the locale's tables, parsing files for a tenth of a
  // millisecond before the first frame.
  if (std::string latin1 = Utf8ToLatin1(title); Latin1ToUtf8(latin1) == title) {
    XTextProperty name{reinterpret_cast<unsigned char*>(latin1.data()), XA_STRING, 8,
                       latin1.size()};
    XSetWMProperties(display, handle_, &name, &name, nullptr, 0, size, hints, classHint);
  } else {
    Xutf8SetWMProperties(display, handle_, title.c_str(), title.c_str(), nullptr, 0, size, hints,
                         classHint);
  }
  XFree(size);
  XFree(hints);
  XFree(classHint);

  XChangeProperty(display, handle_, atoms._NET_WM_NAME, atoms.UTF8_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  const long pid = getpid();
  XChangeProperty(display, handle_, atoms._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom protocols[] = {atoms.WM_DELETE_WINDOW, atoms._NET_WM_PING};
  XSetWMProtocols(display, handle_, protocols, 2);
  const Atom type =
      params.dialog ? atoms._NET_WM_WINDOW_TYPE_DIALOG : atoms._NET_WM_WINDOW_TYPE_NORMAL;
  XChangeProperty(display, handle_, atoms._NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  if (!params.dialog) {
    const TMotifHints motif;
    XChangeProperty(display, handle_, atoms._MOTIF_WM_HINTS, atoms._MOTIF_WM_HINTS, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&motif), 5);
  }
  if (!params.iconSet.empty()) {
    SetIconSet(params.iconSet);
  } else if (params.icon != nullptr && params.icon->Width() > 0 && params.icon->Height() > 0) {
    SetIcon(*params.icon);
  }
}

// Format 32 properties travel as longs on the client side, whatever a long's size.
void TX11Window::SetIcon(const TBitmap& icon) {
  std::vector<unsigned long> data;
  // All sizes go one after another into a single property, from which the window manager picks.
  for (const int size : kIconSizes) AppendIcon(data, icon, size);
  if (data.empty()) return;
  XChangeProperty(connection_.Dpy(), handle_, connection_.Atoms()._NET_WM_ICON, XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

// Format 32 properties travel as longs on the client side, whatever a long's size.
void TX11Window::SetIconSet(std::string_view bytes) {
  std::vector<unsigned long> data;
  data.reserve(bytes.size() / 4);
  // One to three leftover bytes are ignored: 10 bytes give two items. The bytes must already hold
  // width, height and pixels for each image.
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    uint32_t v = 0;
    // Lowest byte first, so 16, 0, 0, 0 gives 16. The unsigned cast keeps bytes from 128 up from
    // being sign-extended.
    for (int b = 0; b < 4; ++b) v |= uint32_t{static_cast<unsigned char>(bytes[i + b])} << (8 * b);
    data.push_back(v);
  }
  XChangeProperty(connection_.Dpy(), handle_, connection_.Atoms()._NET_WM_ICON, XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

void TX11Window::Move(int left, int top) {
  Display* display = connection_.Dpy();
  if (moves_ != TMoves::Followed) {
    if (askedAtMs_ == 0) {
      askedAtMs_ = std::max<uint64_t>(MonotonicMs(), 1);
      askedSerial_ = NextRequest(display);
      askedFrom_ = {left_, top_};
      asked_.clear();
    }
    // A drag asks for a few dozen places at most; a longer one has long been answered or
    // handed on.
    if (asked_.size() < 256) asked_.push_back({left, top});
  }
  left_ = left;
  top_ = top;
  XMoveWindow(display, handle_, left, top);
}

// A notice made before the server took the first move (the window manager's placement, a late
// echo) says nothing of it: the request numbers tell them apart, as the server stamps each event
// with the last request of ours it had taken. A place that is neither asked for nor the old one
// (a window manager that keeps windows on the screen) answers nothing either.
void TX11Window::Configured(int left, int top, unsigned long serial) {
  if (askedAtMs_ == 0 || moves_ == TMoves::Followed) return;
  if (static_cast<long>(serial - askedSerial_) < 0) return;
  const TPoint at{left, top};
  if (std::find(asked_.begin(), asked_.end(), at) != asked_.end()) {
    moves_ = TMoves::Followed;
    ForgetMoves();
  } else if (at == askedFrom_) {
    moves_ = TMoves::Ignored;
  }
}

void TX11Window::ForgetMoves() {
  if (moves_ == TMoves::Ignored) moves_ = TMoves::Unknown;
  askedAtMs_ = 0;
  askedSerial_ = 0;
  asked_.clear();
}

void TX11Window::Show() {
  XMapRaised(connection_.Dpy(), handle_);
  XFlush(connection_.Dpy());
}

void TX11Window::Hide() {
  // Withdrawing also notifies the window manager through the root window, so that it lets go of an
  // iconified window too.
  XWithdrawWindow(connection_.Dpy(), handle_, connection_.ScreenNumber());
  XFlush(connection_.Dpy());
  // Keeps Activate from setting the focus on an unmapped window, which the server refuses.
  viewable_ = false;
}

void TX11Window::Minimize() {
  // This is only a request: minimized_ changes when StateChanged reads the new WM_STATE.
  XIconifyWindow(connection_.Dpy(), handle_, connection_.ScreenNumber());
  XFlush(connection_.Dpy());
}

void TX11Window::Restore() {
  XMapRaised(connection_.Dpy(), handle_);
  // With no window manager and the window not yet viewable this does nothing, and Mapped takes the
  // focus later.
  Activate();
  XFlush(connection_.Dpy());
}

void TX11Window::Raise() {
  XRaiseWindow(connection_.Dpy(), handle_);
  Activate();
  XFlush(connection_.Dpy());
}

// With a window manager the focus is asked of it; without one it is taken, once the window can
// hold it (before that the request fails, harmlessly).
void TX11Window::Activate() {
  Display* display = connection_.Dpy();
  if (connection_.HasWindowManager()) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = handle_;
    message.xclient.message_type = connection_.Atoms()._NET_ACTIVE_WINDOW;
    message.xclient.format = 32;
    message.xclient.data.l[0] = 1;  // from an application
    message.xclient.data.l[1] = CurrentTime;
    // Window managers listen on the root window with these masks, so the message goes there and
    // not to our own window.
    XSendEvent(display, connection_.Root(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
  } else if (viewable_) {
    XSetInputFocus(display, handle_, RevertToParent, CurrentTime);
  }
}

void TX11Window::Mapped() {
  viewable_ = true;
  // Nothing else gives a window the focus where no window manager runs.
  if (!connection_.HasWindowManager()) {
    XSetInputFocus(connection_.Dpy(), handle_, RevertToParent, CurrentTime);
  }
}

void TX11Window::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  XDefineCursor(connection_.Dpy(), handle_, connection_.CursorFor(cursor));
}

void TX11Window::Present(const TBitmap& buffer, const std::vector<TRect>& rects) {
  presenter_->Present(buffer, rects);
  presented_ = true;
}

bool TX11Window::RefreshPosition() {
  ::Window child = 0;
  int x = 0;
  int y = 0;
  if (!XTranslateCoordinates(connection_.Dpy(), handle_, connection_.Root(), 0, 0, &x, &y, &child))
    return false;
  if (x == left_ && y == top_) return false;
  left_ = x;
  top_ = y;
  return true;
}

// From WM_STATE: iconic or not. True when that changed.
bool TX11Window::StateChanged(bool& minimized) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom wmState = connection_.Atoms().WM_STATE;
  // If the property is missing or malformed, the last known state stands and no change is
  // reported.
  bool iconic = minimized_;
  if (XGetWindowProperty(connection_.Dpy(), handle_, wmState, 0, 2, False, wmState, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == wmState && format == 32 && count >= 1) {
      iconic = reinterpret_cast<const long*>(data)[0] == IconicState;
    }
    XFree(data);
  }
  // Set even when the result is false, so the caller always gets the current state.
  minimized = iconic;
  if (iconic == minimized_) return false;
  minimized_ = iconic;
  return true;
}

void TX11Window::Reparented(::Window parent) {
  parentIsRoot_ = parent == connection_.Root();
}

bool TX11Window::Focused(bool focused) {
  // Repeated reports return false and leave the input context alone.
  if (focused == focused_) return false;
  focused_ = focused;
  if (context_ != nullptr) {
    if (focused) {
      XSetICFocus(context_);
    } else {
      XUnsetICFocus(context_);
    }
  }
  return true;
}
