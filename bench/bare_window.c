/* The floor the program's figures are read against: a bare Xlib window of the program's size,
   the least any X11 program showing a picture pays. It writes the CPU milliseconds it used up to
   its first frame and the page faults it took by then to stderr ("bare: cpu MS faults N").
     bare_window once     opens the window, puts one image in it, then idles
     bare_window repaint  also repaints and puts a 268 x 18 rectangle every 50 ms */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/resource.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

int main(int argc, char** argv) {
  const int repaint = argc > 1 && strcmp(argv[1], "repaint") == 0;
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  const int screen = DefaultScreen(display);
  const int width = 384, height = 308;
  XSetWindowAttributes attributes;
  memset(&attributes, 0, sizeof attributes);
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  Window window = XCreateWindow(
      display, RootWindow(display, screen), (DisplayWidth(display, screen) - width) / 2,
      (DisplayHeight(display, screen) - height) / 2, width, height, 0, CopyFromParent,
      InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  XMapWindow(display, window);
  GC gc = XCreateGC(display, window, 0, NULL);
  char* pixels = malloc((size_t)width * height * 4);
  memset(pixels, 0xFF, (size_t)width * height * 4);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                               DefaultDepth(display, screen), ZPixmap, 0, pixels, width, height,
                               32, width * 4);
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != MapNotify);
  XPutImage(display, window, gc, image, 0, 0, 0, 0, width, height);
  XFlush(display);
  struct timespec cpu;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  fprintf(stderr, "bare: cpu %.1f faults %ld\n", cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6,
          usage.ru_minflt + usage.ru_majflt);
  long due = now_ms() + 50;
  int offset = 0;
  for (;;) {
    while (XPending(display)) XNextEvent(display, &event);
    const long now = now_ms();
    if (repaint && now >= due) {
      for (int y = 248; y < 248 + 18; ++y) {
        unsigned int* row = (unsigned int*)(pixels + (size_t)y * width * 4);
        for (int x = 96; x < 96 + 268; ++x) row[x] = ((x + offset) & 8) ? 0xFFFFFF : 0;
      }
      XPutImage(display, window, gc, image, 96, 248, 96, 248, 268, 18);
      XFlush(display);
      ++offset;
      while (now_ms() >= due) due += 50;
      continue;
    }
    struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, repaint ? (int)(due - now) : 1000);
  }
  return 0;
}
