# An X client that takes the selection of the input method server named in argv[1] and lists it
# among the root window's servers, as a real server does, and then never answers anyone: what any
# program can do where the server the environment names is not running. It prints "owned" once
# it holds the selection, and runs until it is killed.
import sys

from Xlib import X, Xatom, display

name = sys.argv[1]
connection = display.Display()
root = connection.screen(0).root
window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
selection = connection.intern_atom("@server=" + name)
# Xlib asks a server only for what it has names for: on a server where no input method has run
# yet these would not exist, and a client would not wait at all.
connection.intern_atom("LOCALES")
connection.intern_atom("TRANSPORT")
window.set_selection_owner(selection, X.CurrentTime)
root.change_property(connection.intern_atom("XIM_SERVERS"), Xatom.ATOM, 32, [selection],
                     X.PropModeAppend)
connection.sync()
print("owned", flush=True)
while True:
    connection.next_event()
