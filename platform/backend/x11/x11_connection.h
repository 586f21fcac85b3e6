#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "platform/backend/x11/pixel_format.h"
#include "platform/core/geometry.h"
#include "platform/ui/events.h"

// The program's one connection to the X server and what it learns of the server once: the
// visual, the atoms, the resolution setting. Also owns the wake descriptor polled beside the
// connection.
class TX11Connection {
 public:
  // Null with a one-line reason when there is no usable display: none named, none answering
  // (within a few seconds), or one with too few colours.
  static std::unique_ptr<TX11Connection> Open(std::string& error);
  ~TX11Connection();
  TX11Connection(const TX11Connection&) = delete;
  TX11Connection& operator=(const TX11Connection&) = delete;

  Display* Dpy() const { return display_; }
  int ScreenNumber() const { return screen_; }
  ::Window Root() const { return root_; }
  Visual* VisualOf() const { return visual_; }
  int Depth() const { return depth_; }
  const TPixelFormat& Format() const { return format_; }
  int PixelsPerInch() const { return pixelsPerInch_; }
  bool ShmUsable() const { return shm_; }
  int ShmCompletionType() const { return shmCompletion_; }
  int WakeDescriptor() const { return wake_; }
  void Wake();
  void DrainWake();

  // Where the pointer is on the screen and which buttons and modifiers are down.
  bool QueryPointer(int& rootX, int& rootY, unsigned int& mask);
  // Whether a window manager runs now (it owns WM_S<screen>).
  bool HasWindowManager();
  // Whether the window manager says it supports this _NET_SUPPORTED atom.
  bool Supports(Atom atom);
  // The monitor windows are centred on: the primary one, else the one under the pointer, else
  // the whole screen.
  TRect Monitor();

  // Errors the server reports for requests that may fail by design are counted, not fatal.
  static unsigned long ErrorCount();

  // Made when first needed: loading the cursor font is start-up time that the first frame can
  // do without.
  Cursor CursorFor(TCursor cursor);

  Atom Intern(const char* name) { return XInternAtom(display_, name, False); }

  struct TAtoms {
    Atom WM_PROTOCOLS, WM_DELETE_WINDOW, WM_STATE, WM_CHANGE_STATE, _NET_WM_PING, _NET_WM_PID,
        _NET_WM_NAME, _NET_WM_ICON, _NET_WM_STATE, _NET_WM_STATE_HIDDEN, _NET_WM_WINDOW_TYPE,
        _NET_WM_WINDOW_TYPE_NORMAL, _NET_WM_WINDOW_TYPE_DIALOG, _NET_ACTIVE_WINDOW,
        _NET_WM_MOVERESIZE, _NET_SUPPORTED, _MOTIF_WM_HINTS, UTF8_STRING, CLIPBOARD;
  };
  const TAtoms& Atoms() const { return atoms_; }

 private:
  TX11Connection() = default;
  bool Setup(std::string& error);

  Display* display_ = nullptr;
  int screen_ = 0;
  ::Window root_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  TPixelFormat format_;
  int pixelsPerInch_ = 96;
  bool shm_ = false;
  int shmCompletion_ = -1;
  int wake_ = -1;
  TAtoms atoms_{};
  Cursor cursors_[3] = {None, None, None};
};
