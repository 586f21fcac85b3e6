#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <vector>

#include "platform/core/geometry.h"

class TBitmap;
class TX11Connection;

// Puts rectangles of a window's back buffer on the screen. Where the visual's pixels are the
// buffer's own (24 bits in 32), the buffer itself is the image sent; otherwise its rectangles are
// converted into an image in the visual's format, sent through shared memory where the server
// offers it, else as plain image requests (which Xlib splits to the server's request size).
class TX11Presenter {
 public:
  TX11Presenter(TX11Connection& connection, ::Window window);
  ~TX11Presenter();
  TX11Presenter(const TX11Presenter&) = delete;
  TX11Presenter& operator=(const TX11Presenter&) = delete;

  void Present(const TBitmap& buffer, const std::vector<TRect>& rects);
  // The server has finished reading the shared image.
  void Completed() { busy_ = false; }

 private:
  bool Direct() const;
  void PresentDirect(const TBitmap& buffer, const std::vector<TRect>& rects);
  bool Prepare(int width, int height);
  void Release();
  bool AttachShared(int width, int height);
  void WaitUntilRead();

  TX11Connection& connection_;
  ::Window window_;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  XImage* direct_ = nullptr;  // describes the back buffer's own pixels, owns none
  XShmSegmentInfo shm_{};
  bool shared_ = false;
  bool busy_ = false;  // a shared put the server may still be reading
  bool shmFailed_ = false;
};
