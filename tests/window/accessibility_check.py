"""Reads the running program through the accessibility bus, as a screen reader does.

Usage: accessibility_check.py PHASE, where PHASE is
  splash   the window shows its picture only: the controls are there but not showing
  search   after "kot" was typed: the field, the selected item and the description
  events   listens while "kot" is typed: the field, the list and the description report it
  close    presses "Zamknij" through its action
Prints what failed and exits 1, or prints nothing and exits 0.
"""
import sys
import time

import pyatspi
from gi.repository import GLib


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def find_app():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "onirka":
                return app
        time.sleep(0.1)
    fail("no application named onirka on the accessibility bus")


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def child(parent, role, name):
    for i in range(parent.childCount):
        c = parent.getChildAtIndex(i)
        if c.getRoleName() == role and c.name == name:
            return c
    fail(f"no {role} named {name!r} in {parent.getRoleName()} {parent.name!r}")


def text_of(obj):
    t = obj.queryText()
    return t.getText(0, t.characterCount)


def main():
    phase = sys.argv[1]
    app = find_app()
    if app.childCount != 1:
        fail(f"the application has {app.childCount} windows")
    frame = app.getChildAtIndex(0)
    if frame.getRoleName() != "frame" or frame.name != "Onirka":
        fail(f"the window is {frame.getRoleName()} {frame.name!r}")
    field = child(frame, "entry", "Szukaj:")
    symbols = child(frame, "list", "Wyniki szukania:")
    pane = child(frame, "text", "Opis:")
    close = child(frame, "push button", "Zamknij")
    child(frame, "push button", "Minimalizuj")
    child(frame, "label", "Baza: 2831")

    if phase == "splash":
        for obj in (field, symbols, pane, close):
            if "showing" in states(obj):
                fail(f"{obj.name} is showing during the splash")
        return

    if phase == "search":
        if {"editable", "focused", "showing"} - states(field):
            fail(f"the field's states are {sorted(states(field))}")
        if "read only" not in states(pane):
            fail("the description is not read-only")
        if text_of(field) != "KOT":
            fail(f"the field reads {text_of(field)!r}")
        if field.queryText().caretOffset != 3:
            fail(f"the caret is at {field.queryText().caretOffset}")
        selection = symbols.querySelection()
        if selection.nSelectedChildren != 1:
            fail(f"{selection.nSelectedChildren} items are selected")
        item = selection.getSelectedChild(0)
        if item.getRoleName() != "list item" or item.name != "KOT":
            fail(f"the selected item is {item.getRoleName()} {item.name!r}")
        if "selected" not in states(item):
            fail("the selected item does not say so")
        description = text_of(pane)
        if not description.startswith("OPIS: KOT"):
            fail(f"the description reads {description!r}")
        x, y, w, h = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if (w, h) != (288, 19):
            fail(f"the field is {w} x {h} on the screen")
        return

    if phase == "events":
        seen = []

        def record(event):
            seen.append((event.type, event.source.name, event.any_data))

        for kind in ("object:text-changed:insert", "object:selection-changed",
                     "object:state-changed:focused"):
            pyatspi.Registry.registerEventListener(record, kind)
        print("listening", flush=True)
        loop = GLib.MainLoop()
        GLib.timeout_add(3000, loop.quit)
        loop.run()
        typed = "".join(d for t, n, d in seen if t.startswith("object:text-changed:insert")
                        and n == "Szukaj:")
        if typed != "KOT":
            fail(f"the field reported typing {typed!r}; events: {seen}")
        if not any(t.startswith("object:selection-changed") and n == "Wyniki szukania:"
                   for t, n, d in seen):
            fail(f"the list reported no selection; events: {seen}")
        if not any(t.startswith("object:text-changed:insert") and n == "Opis:" and "KOT" in str(d)
                   for t, n, d in seen):
            fail(f"the description reported no new text; events: {seen}")
        return

    if phase == "close":
        action = close.queryAction()
        if action.nActions != 1 or action.getName(0) != "click":
            fail("the close button has no click action")
        action.doAction(0)
        # The closing pause hides the working controls at once.
        for _ in range(40):
            if "showing" not in states(field):
                return
            time.sleep(0.05)
        fail("pressing Zamknij did not begin the closing pause")

    fail(f"unknown phase {phase}")


main()
