#!/usr/bin/env python3
"""Pings a window as a window manager does (_NET_WM_PING) and waits a bounded time for its
answer on the root window: a program whose loop is held up answers nothing, and a window
manager would then offer to kill it. Usage: wm_ping.py WINDOW [SECONDS]; status 0 once answered.
Talks to Xlib through ctypes, so no X binding for Python is needed."""
import ctypes
import ctypes.util
import select
import sys
import time

window = int(sys.argv[1], 0)
limit = float(sys.argv[2]) if len(sys.argv) > 2 else 2.0

xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]

CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
STAMP = 424242


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("pad", ctypes.c_long * 24)]


display = xlib.XOpenDisplay(None)
if not display:
    print("FAIL: no display")
    sys.exit(2)
root = xlib.XDefaultRootWindow(display)
protocols = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
ping = xlib.XInternAtom(display, b"_NET_WM_PING", 0)
# The answer is sent to the root window for whoever manages it; any client may listen there.
xlib.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)

event = Event()
event.client.type = CLIENT_MESSAGE
event.client.window = window
event.client.message_type = protocols
event.client.format = 32
event.client.data[0] = ping
event.client.data[1] = STAMP
event.client.data[2] = window
xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
xlib.XFlush(display)

deadline = time.monotonic() + limit
received = Event()
while True:
    while xlib.XPending(display):
        xlib.XNextEvent(display, ctypes.byref(received))
        answer = received.client
        if (received.type == CLIENT_MESSAGE and answer.message_type == protocols and
                answer.data[0] == ping and answer.data[1] == STAMP and answer.window == root):
            sys.exit(0)
    left = deadline - time.monotonic()
    if left <= 0:
        sys.exit(1)
    select.select([xlib.XConnectionNumber(display)], [], [], left)
