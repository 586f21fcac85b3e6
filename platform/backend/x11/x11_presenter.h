#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <vector>

#include "platform/core/geometry.h"

class TBitmap;
class TX11Connection;

// Puts rectangles of a window's back buffer on the screen: converted into an image in the
// visual's own format, sent through shared memory where the server offers it, else as plain
// image requests (which Xlib splits to the server's request size).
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
  bool Prepare(int width, int height);
  void Release();
  bool AttachShared(int width, int height);
  void WaitUntilRead();

  TX11Connection& connection_;
  ::Window window_;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  bool shared_ = false;
  bool busy_ = false;  // a shared put the server may still be reading
  bool shmFailed_ = false;
};
