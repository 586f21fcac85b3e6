/* Starts a program and times exec -> its first painted frame: the first drawing into one of its
   top-level windows after which the screen's centre is no longer black. It waits on X Damage
   events instead of polling the screen, so the watcher takes no CPU from the program it times.
     first_frame PROGRAM [ARG...]
   prints "MS PID EXEC_US": milliseconds to the frame, the program's pid (left running) and the
   CLOCK_MONOTONIC microsecond at which it was started, for lining up its own milestones. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static int centre_lit(Display* display, Window root, int cx, int cy) {
  XImage* image = XGetImage(display, root, cx, cy, 1, 1, AllPlanes, ZPixmap);
  if (image == NULL) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return (pixel & 0xFFFFFF) != 0;
}

/* A window may be gone again before its Damage object is made; that is no fault of the run. */
static int ignore_errors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: first_frame PROGRAM [ARG...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "first_frame: no display\n");
    return 2;
  }
  int damage_event = 0;
  int damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    fprintf(stderr, "first_frame: the X server has no Damage extension\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  const Window root = DefaultRootWindow(display);
  const int cx = DisplayWidth(display, DefaultScreen(display)) / 2;
  const int cy = DisplayHeight(display, DefaultScreen(display)) / 2;
  /* The window of a program that was just ended may take a moment to go. */
  for (int waited = 0; centre_lit(display, root, cx, cy); waited += 5) {
    if (waited >= 3000) {
      fprintf(stderr, "first_frame: the screen's centre is not black before the start\n");
      return 2;
    }
    usleep(5000);
  }
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = now_us();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  if (pid < 0) return 2;
  struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
        XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
      } else if (event.type == damage_event + XDamageNotify) {
        const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&event;
        XDamageSubtract(display, damage->damage, None, None);
        if (centre_lit(display, root, cx, cy)) {
          printf("%.1f %d %.0f\n", (now_us() - start) / 1e3, (int)pid, start);
          return 0;
        }
      }
    }
    const int left_ms = 10000 - (int)((now_us() - start) / 1e3);
    if (left_ms <= 0 || poll(&fd, 1, left_ms) == 0) {
      fprintf(stderr, "first_frame: no frame from %s within 10 s\n", argv[1]);
      printf("timeout %d %.0f\n", (int)pid, start);
      return 1;
    }
  }
}
