// A window manager that leaves every window where it is, as Wayland compositors' X servers do
// with a client's own moves, and moves one only when asked with _NET_WM_MOVERESIZE (which it
// lists in _NET_SUPPORTED), by the pointer's way from the press the request names, until the
// button is released. Each request is printed, one line each, for the real-window tests:
//   moveresize X_ROOT Y_ROOT DIRECTION BUTTON SOURCE held|released
// Usage: still_window_manager silent|answer
//   silent: a move asked of it gets no answer at all (weston);
//   answer: it gets the notice ICCCM asks of a manager that changes nothing, with the window's
//           unchanged place.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

bool failed = false;

int RecordError(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

// The window's place on the screen; its parent is the root, as this manager makes no frames.
void PlaceOf(Display* display, Window window, int& x, int& y) {
  Window root = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
}

void AnswerUnchanged(Display* display, Window window) {
  Window root = 0;
  int x = 0;
  int y = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) return;
  XEvent notice{};
  notice.xconfigure.type = ConfigureNotify;
  notice.xconfigure.event = window;
  notice.xconfigure.window = window;
  notice.xconfigure.x = x;
  notice.xconfigure.y = y;
  notice.xconfigure.width = static_cast<int>(width);
  notice.xconfigure.height = static_cast<int>(height);
  notice.xconfigure.border_width = static_cast<int>(border);
  XSendEvent(display, window, False, StructureNotifyMask, &notice);
}

// As an EWMH manager does: the window follows the pointer's way from the press, so whatever of
// the drag came before the request is not lost. A request that comes after the release starts
// nothing, as in weston.
void CarryDrag(Display* display, Window root, const XClientMessageEvent& request) {
  const Window window = request.window;
  const int pressX = static_cast<int>(request.data.l[0]);
  const int pressY = static_cast<int>(request.data.l[1]);
  const long direction = request.data.l[2];
  const long button = request.data.l[3];
  Window child = 0;
  Window pointerRoot = 0;
  int rootX = 0;
  int rootY = 0;
  int winX = 0;
  int winY = 0;
  unsigned int mask = 0;
  XQueryPointer(display, root, &pointerRoot, &child, &rootX, &rootY, &winX, &winY, &mask);
  const unsigned int buttonMask = button >= 1 && button <= 5 ? Button1Mask << (button - 1) : 0;
  const bool held = (mask & buttonMask) != 0;
  std::printf("moveresize %d %d %ld %ld %ld %s\n", pressX, pressY, direction, button,
              request.data.l[4], held ? "held" : "released");
  std::fflush(stdout);
  if (!held || direction != 8) return;
  int startX = 0;
  int startY = 0;
  PlaceOf(display, window, startX, startY);
  if (XGrabPointer(display, root, False, PointerMotionMask | ButtonReleaseMask, GrabModeAsync,
                   GrabModeAsync, None, None, CurrentTime) != GrabSuccess) {
    std::printf("grab refused\n");
    std::fflush(stdout);
    return;
  }
  auto follow = [&](int x, int y) {
    XMoveWindow(display, window, startX + x - pressX, startY + y - pressY);
  };
  follow(rootX, rootY);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MotionNotify) follow(event.xmotion.x_root, event.xmotion.y_root);
    if (event.type == ButtonRelease) {
      follow(event.xbutton.x_root, event.xbutton.y_root);
      break;
    }
  }
  XUngrabPointer(display, CurrentTime);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  const bool answer = argc > 1 && std::strcmp(argv[1], "answer") == 0;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  XSetErrorHandler(RecordError);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(display, False);
  if (failed) {
    std::fprintf(stderr, "another window manager runs\n");
    return 1;
  }
  const Window check = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
  const Atom moveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  XChangeProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&moveResize), 1);
  const Atom checkAtom = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  for (const Window on : {root, check}) {
    XChangeProperty(display, on, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
  }
  XSetSelectionOwner(display, XInternAtom(display, "WM_S0", False), check, CurrentTime);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case MapRequest:
        XMapWindow(display, event.xmaprequest.window);
        break;
      case ConfigureRequest:
        if (answer) AnswerUnchanged(display, event.xconfigurerequest.window);
        break;
      case ClientMessage:
        if (event.xclient.message_type == moveResize) CarryDrag(display, root, event.xclient);
        break;
      default:
        break;
    }
    XFlush(display);
  }
}
