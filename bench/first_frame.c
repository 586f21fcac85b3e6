/* Starts a program and prints the milliseconds until the pixel at the screen's centre stops
   being black, that is until the program's first frame is on the screen.
     first_frame PROGRAM [ARG] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 2;
  Window root = DefaultRootWindow(display);
  const int cx = DisplayWidth(display, 0) / 2;
  const int cy = DisplayHeight(display, 0) / 2;
  const double start = now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  for (;;) {
    XImage* image = XGetImage(display, root, cx, cy, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image != NULL ? XGetPixel(image, 0, 0) : 0;
    if (image != NULL) XDestroyImage(image);
    if ((pixel & 0xFFFFFF) != 0) break;
    if (now_ms() - start > 10000) {
      printf("timeout\n");
      return 1;
    }
    usleep(500);
  }
  printf("%.0f %d\n", now_ms() - start, (int)pid);
  return 0;
}
