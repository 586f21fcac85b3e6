#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/loop_source.h"
#include "platform/ui/events.h"

class TBitmap;

// What arrives from the window system, already in the program's terms: client co-ordinates,
// Windows virtual-key codes and cp1250 text.
struct TInputEvent {
  enum Kind {
    NoEvent,
    MouseDown,
    MouseUp,
    MouseMove,
    MouseLeave,
    Wheel,
    KeyDown,
    KeyUp,
    Text,
    Drop,          // text dragged from another program and dropped onto the window
    CloseRequest,  // the system close command (Alt+F4, the window manager, the taskbar menu)
    Quit,          // the session ends: leave the loop without the close path
    Exposed,
    Activated,
    Deactivated,
    Minimized,
    Restored,
    Moved,  // something else moved the window: x and y are its new place on the screen
    Wake,   // Wake was called: nothing to handle, only a turn of the loop
  };
  Kind kind = NoEvent;
  uint32_t window = 0;
  int x = 0;
  int y = 0;
  TMouseButton button = mbLeft;
  TShiftState shift = 0;
  uint16_t key = 0;
  // KeyDown and KeyUp, for assistive technologies that echo keys and match their commands
  // against them: the window system's own name of the key (an X keysym, 0 when it has none), the
  // keyboard's code of the key itself (0 where unknown), and in text what the key types.
  uint32_t keysym = 0;
  uint16_t keycode = 0;
  int wheel = 0;
  std::string text;
};

struct TWindowParams {
  std::string title;  // cp1250
  std::string text;   // what a dialog says, for the record (cp1250)
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool dialog = false;
  const TBitmap* icon = nullptr;
  // The same icon drawn for several sizes: for each, its width, its height and its 0xAARRGGBB
  // pixels, every number 32 bits little-endian. Where empty, `icon` is scaled.
  std::string_view iconSet;
};

class TBackendWindow {
 public:
  virtual ~TBackendWindow() = default;
  virtual uint32_t Id() const = 0;
  virtual void Move(int left, int top) = 0;
  virtual TPoint Position() const = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual bool Minimized() const = 0;
  virtual void Raise() = 0;
  virtual void SetCursor(TCursor cursor) = 0;
  // Puts the given rectangles of the window's back buffer on the screen.
  virtual void Present(const TBitmap& buffer, const std::vector<TRect>& rects) = 0;
};

class TBackend {
 public:
  virtual ~TBackend() = default;
  virtual std::unique_ptr<TBackendWindow> CreateWindow(const TWindowParams& params) = 0;
  // Milliseconds on a monotonic clock.
  virtual uint64_t NowMs() = 0;
  // The next event, waiting at most timeoutMs; false when the time ran out first, or when one of
  // `others` became ready first (its revents say which; they are cleared on entry).
  virtual bool WaitEvent(TInputEvent& event, int timeoutMs, std::span<TWaitDescriptor> others) = 0;
  // The monitor windows open on (the primary one where there are several), on the whole screen.
  virtual TRect Monitor() = 0;
  virtual int PixelsPerInch() = 0;
  // The clipboard and the primary selection (what is selected now, pasted with the middle
  // button). Text is cp1250 on this side; what cp1250 cannot hold never arrives.
  virtual std::string ClipboardText() = 0;
  // Whether the clipboard holds text, without fetching it where the system can tell.
  virtual bool ClipboardHasText() { return !ClipboardText().empty(); }
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual std::string PrimarySelectionText() = 0;
  virtual void SetPrimarySelectionText(const std::string& text) = 0;
  // Makes a WaitEvent in progress return at once (with a Wake event); safe from any thread.
  virtual void Wake() {}
  // The window system's name of a keysym ("Return", "Insert", "a"), as assistive technologies
  // know keys by; empty for one without a name.
  virtual std::string KeysymName(uint32_t) { return {}; }
  // A system timer is a limited resource; false when none is left.
  virtual bool AllocateTimer() { return true; }
  virtual void ReleaseTimer() {}
};
