// Opens one window through the real X11 backend and prints every event it delivers, one line
// each, so real-window tests can check what keys, text and the mouse become.
// Usage: event_printer [WIDTH HEIGHT]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/x11/x11_backend.h"
#include "platform/core/cp1250.h"
#include "platform/graphics/bitmap.h"

namespace {

// A kind without a case here comes out as Other, so its event still gets a line.
const char* KindName(TInputEvent::Kind kind) {
  switch (kind) {
    case TInputEvent::MouseDown:
      return "MouseDown";
    case TInputEvent::MouseUp:
      return "MouseUp";
    case TInputEvent::MouseMove:
      return "MouseMove";
    case TInputEvent::MouseLeave:
      return "MouseLeave";
    case TInputEvent::Wheel:
      return "Wheel";
    case TInputEvent::KeyDown:
      return "KeyDown";
    case TInputEvent::KeyUp:
      return "KeyUp";
    case TInputEvent::Text:
      return "Text";
    case TInputEvent::Drop:
      return "Drop";
    case TInputEvent::CloseRequest:
      return "CloseRequest";
    case TInputEvent::Quit:
      return "Quit";
    case TInputEvent::Exposed:
      return "Exposed";
    case TInputEvent::Activated:
      return "Activated";
    case TInputEvent::Deactivated:
      return "Deactivated";
    case TInputEvent::Minimized:
      return "Minimized";
    case TInputEvent::Restored:
      return "Restored";
    case TInputEvent::Moved:
      return "Moved";
    case TInputEvent::Wake:
      return "Wake";
    default:
      return "Other";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  // On failure the backend is null and the reason is in error; it goes to stderr, so stdout holds
  // nothing but event lines.
  std::unique_ptr<TX11Backend> backend = TX11Backend::Open(error);
  if (backend == nullptr) {
    std::fprintf(stderr, "event_printer: %s\n", error.c_str());
    return 1;
  }
  TWindowParams params;
  params.title = "event printer";
  params.left = 100;
  params.top = 100;
  // The size counts only when both arguments are given: one alone leaves 300 by 200. Text that is
  // no number becomes 0 in atoi.
  params.width = argc > 2 ? std::atoi(argv[1]) : 300;
  params.height = argc > 2 ? std::atoi(argv[2]) : 200;
  std::unique_ptr<TBackendWindow> window = backend->CreateWindow(params);
  window->Show();
  // The backend opens its input method once a window has shown its first frame.
  TBitmap frame(params.width, params.height);
  window->Present(frame, {{0, 0, params.width, params.height}});
  for (;;) {
    TInputEvent e;
    // A second without an event just starts another wait, so silence doesn't end the program.
    if (!backend->WaitEvent(e, 1000, {})) continue;
    if (e.kind == TInputEvent::Wake) continue;
    // The event's text is in cp1250 and is turned into UTF-8 for the output. It stands last, so
    // spaces typed into it can't be taken for the start of another field.
    std::printf(
        "%s key=%u keysym=0x%x keycode=%u name=%s x=%d y=%d button=%d shift=%u wheel=%d text=%s\n",
        KindName(e.kind), e.key, e.keysym, e.keycode, backend->KeysymName(e.keysym).c_str(), e.x,
        e.y, static_cast<int>(e.button), e.shift, e.wheel, Cp1250ToUtf8(e.text).c_str());
    // Into a pipe or a file stdout is block-buffered; without the flush a test waiting for a line
    // would not see it in time.
    std::fflush(stdout);
    // Tested after the print, so the closing event has its line too.
    if (e.kind == TInputEvent::CloseRequest || e.kind == TInputEvent::Quit) break;
  }
  return 0;
}
