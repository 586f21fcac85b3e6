#include "platform/backend/x11/x11_presenter.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

#include "platform/backend/x11/x11_connection.h"
#include "platform/graphics/bitmap.h"

namespace {
constexpr size_t kLeastSharedBytes = 64 * 1024;
}  // namespace

TX11Presenter::TX11Presenter(TX11Connection& connection, ::Window window)
    : connection_(connection), window_(window) {
  gc_ = XCreateGC(connection_.Dpy(), window_, 0, nullptr);
}

TX11Presenter::~TX11Presenter() {
  Release();
  if (direct_ != nullptr) {
    direct_->data = nullptr;
    XDestroyImage(direct_);
  }
  if (gc_ != nullptr) XFreeGC(connection_.Dpy(), gc_);
}

void TX11Presenter::Release() {
  if (image_ == nullptr) return;
  Display* display = connection_.Dpy();
  if (shared_) {
    WaitUntilRead();
    XShmDetach(display, &shm_);
    XSync(display, False);
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
  } else {
    std::free(image_->data);
    image_->data = nullptr;
  }
  XDestroyImage(image_);
  image_ = nullptr;
  shared_ = false;
}

bool TX11Presenter::AttachShared(int width, int height) {
  Display* display = connection_.Dpy();
  XImage* image = XShmCreateImage(display, connection_.VisualOf(), connection_.Depth(), ZPixmap,
                                  nullptr, &shm_, width, height);
  if (image == nullptr) return false;
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
  shm_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shm_.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  shm_.shmaddr = image->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
  shm_.readOnly = True;
  const unsigned long errorsBefore = TX11Connection::ErrorCount();
  const bool attached = shm_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &shm_);
  // Only the server's answer tells whether it could reach the segment (a server in another
  // container cannot).
  XSync(display, False);
  // Marked for removal at once: it goes away with the last process attached, even on a crash.
  shmctl(shm_.shmid, IPC_RMID, nullptr);
  if (!attached || TX11Connection::ErrorCount() != errorsBefore) {
    if (shm_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm_.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  image_ = image;
  shared_ = true;
  return true;
}

bool TX11Presenter::Prepare(int width, int height) {
  if (image_ != nullptr && image_->width == width && image_->height == height) return true;
  Release();
  if (connection_.ShmUsable() && !shmFailed_) {
    if (AttachShared(width, height)) return true;
    shmFailed_ = true;
  }
  const int bitsPerPixel = connection_.Format().BitsPerPixel();
  const int bytesPerLine = ((width * bitsPerPixel + 31) / 32) * 4;
  char* data = static_cast<char*>(std::calloc(static_cast<size_t>(bytesPerLine) * height, 1));
  if (data == nullptr) return false;
  image_ = XCreateImage(connection_.Dpy(), connection_.VisualOf(), connection_.Depth(), ZPixmap, 0,
                        data, width, height, 32, bytesPerLine);
  if (image_ == nullptr) {
    std::free(data);
    return false;
  }
  // Pixels are written least significant byte first; Xlib reorders them for a server that
  // wants the other order.
  image_->byte_order = LSBFirst;
  return true;
}

// A shared image must not change while the server may still be copying from it.
void TX11Presenter::WaitUntilRead() {
  if (!busy_) return;
  XEvent event;
  const int type = connection_.ShmCompletionType();
  XIfEvent(
      connection_.Dpy(), &event,
      [](Display*, XEvent* e, XPointer arg) -> Bool {
        return e->type == *reinterpret_cast<int*>(arg);
      },
      reinterpret_cast<XPointer>(const_cast<int*>(&type)));
  busy_ = false;
}

// A second window-sized image would cost as much memory again, and a page fault for each of its
// pages before the first frame: where the buffer's pixels are the visual's, the buffer is sent as
// it is. The unused top byte of each pixel is outside the window's 24 planes, which the server
// leaves alone. Xlib has the pixels out of the buffer before XPutImage returns, so the next paint
// never races the server, as it would in a shared image.
bool TX11Presenter::Direct() const {
  return connection_.Format().Plain32() && connection_.Depth() == 24;
}

void TX11Presenter::PresentDirect(const TBitmap& buffer, const std::vector<TRect>& rects) {
  Display* display = connection_.Dpy();
  if (direct_ == nullptr || direct_->width != buffer.Width() ||
      direct_->height != buffer.Height()) {
    if (direct_ != nullptr) {
      direct_->data = nullptr;
      XDestroyImage(direct_);
    }
    direct_ = XCreateImage(display, connection_.VisualOf(), connection_.Depth(), ZPixmap, 0,
                           nullptr, static_cast<unsigned>(buffer.Width()),
                           static_cast<unsigned>(buffer.Height()), 32, buffer.Width() * 4);
    if (direct_ == nullptr) return;
    direct_->byte_order = LSBFirst;
  }
  // The buffer may have moved since the last frame.
  direct_->data = reinterpret_cast<char*>(const_cast<TPixel*>(buffer.Pixels()));
  const TRect whole{0, 0, buffer.Width(), buffer.Height()};
  bool sent = false;
  for (const TRect& wanted : rects) {
    const TRect r = wanted.Intersect(whole);
    if (r.IsEmpty()) continue;
    XPutImage(display, window_, gc_, direct_, r.Left, r.Top, r.Left, r.Top,
              static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
    sent = true;
  }
  if (sent) XFlush(display);
}

void TX11Presenter::Present(const TBitmap& buffer, const std::vector<TRect>& rects) {
  if (buffer.Width() <= 0 || buffer.Height() <= 0) return;
  if (Direct()) {
    PresentDirect(buffer, rects);
    return;
  }
  if (!Prepare(buffer.Width(), buffer.Height())) return;
  WaitUntilRead();
  const TRect whole{0, 0, buffer.Width(), buffer.Height()};
  auto* data = reinterpret_cast<uint8_t*>(image_->data);
  const auto stride = static_cast<size_t>(image_->bytes_per_line);
  size_t bytes = 0;
  for (const TRect& wanted : rects) {
    const TRect r = wanted.Intersect(whole);
    if (r.IsEmpty()) continue;
    connection_.Format().CopyRect(buffer, r, data, stride);
    bytes += static_cast<size_t>(r.Width()) * r.Height() * 4;
  }
  if (bytes == 0) return;
  // A small update (the marquee's strip) costs less sent through the socket than the server's
  // notice of a shared put, which would wake the program once more for every frame.
  const bool shared = shared_ && bytes >= kLeastSharedBytes;
  Display* display = connection_.Dpy();
  size_t last = rects.size();
  for (size_t i = 0; i < rects.size(); ++i) {
    if (!rects[i].Intersect(whole).IsEmpty()) last = i;
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    const TRect r = rects[i].Intersect(whole);
    if (r.IsEmpty()) continue;
    const auto width = static_cast<unsigned>(r.Width());
    const auto height = static_cast<unsigned>(r.Height());
    if (shared) {
      // Only the last put asks to be told when the server is done with the memory.
      XShmPutImage(display, window_, gc_, image_, r.Left, r.Top, r.Left, r.Top, width, height,
                   i == last ? True : False);
    } else {
      XPutImage(display, window_, gc_, image_, r.Left, r.Top, r.Left, r.Top, width, height);
    }
  }
  busy_ = shared;
  XFlush(display);
}
