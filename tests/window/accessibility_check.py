"""Reads the running program through the accessibility bus, as a screen reader does.

Usage: accessibility_check.py PHASE, where PHASE is
  splash   the window shows its picture only: the controls are there but not showing
  search   after "kot" was typed: the field, the selected item and the description
  events   listens while "kot" is typed: the keys, the field, the list and the description
           report it, the focus stays on the field and the found symbol is said
  reading  reads the field and the description by lines, words and characters
  items    only the rows on the screen are showing; a point finds the row under it
  hostile  calls every object with offsets, indices and counts out of range
  caret    focuses the description and listens while Down, Up, Right, Ctrl+Right, End and
           Home are pressed: each move of the caret is told
  select   listens while Shift+Home is pressed in the field
  reveal   listens through the splash: the window is activated again once its controls show
  menu     listens while Shift+F10 is pressed in the field: a popup menu of commands appears,
           and the first that can act is chosen and takes the focus
  menuend  after Escape: the menu is gone and the field has the focus again
  alert    listens from before a start that fails: its box is an alert that says why as it shows,
           the reveal's box covers it, and it is active again once that one is closed
  close    presses "Zamknij" through its action, and keeps calling while the window closes
  line N   prints line N of the description as it shows
Prints what failed and exits 1, or prints nothing and exits 0.
"""
import os
import re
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


def quietly(call, *args):
    """A call that may fail on the bus; only the program's staying up matters."""
    try:
        return call(*args)
    except Exception:  # noqa: BLE001 - any error answer is fine, a crash is not
        return None


def lines_on_screen(obj):
    """The text cut where the characters' places on the screen go down a line."""
    t = obj.queryText()
    text = t.getText(0, -1)
    lines, current, top = [], "", None
    for i, ch in enumerate(text):
        y = t.getCharacterExtents(i, pyatspi.DESKTOP_COORDS)[1]
        if top is not None and y != top and current:
            lines.append(current)
            current = ""
        top = y
        current += ch
    lines.append(current)
    return lines


def check_lines(obj):
    """Reading by lines gives the lines as shown, whichever call a screen reader uses."""
    t = obj.queryText()
    expected = lines_on_screen(obj)
    offset, read = 0, []
    while offset < t.characterCount:
        line, start, end = t.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
        same = t.getStringAtOffset(offset, pyatspi.TEXT_GRANULARITY_LINE)
        if (line, start, end) != tuple(same) or start != offset or end <= offset:
            fail(f"{obj.name}: the line at {offset} is {(line, start, end)} and {same}")
        read.append(line)
        offset = end
    # A line break belongs to the line it ends; on the screen it has no place of its own.
    if [r.rstrip("\n") for r in read] != [e.rstrip("\n") for e in expected]:
        fail(f"{obj.name}: lines read {read}, shown {expected}")


def hostile(obj):
    """Offsets, indices and counts out of range, on every interface the object has."""
    bad = (-1, -2**31, 2**31 - 1, 10**6)
    # The tree is live: a child counted a moment ago may be gone by the time it is asked for.
    if obj is None:
        return
    quietly(obj.getChildAtIndex, -1)
    quietly(obj.getChildAtIndex, 10**6)
    try:
        t = obj.queryText()
    except NotImplementedError:
        t = None
    if t is not None:
        for offset in bad + (0, t.characterCount):
            for unit in range(-1, 9):
                quietly(t.getTextAtOffset, offset, unit)
                quietly(t.getStringAtOffset, offset, unit)
                quietly(t.getTextBeforeOffset, offset, unit)
                quietly(t.getTextAfterOffset, offset, unit)
            quietly(t.getCharacterAtOffset, offset)
            quietly(t.getCharacterExtents, offset, 0)
            quietly(t.getText, offset, -offset)
            quietly(t.getSelection, offset)
            quietly(t.removeSelection, offset)
            quietly(t.getRangeExtents, offset, -offset, 0)
        quietly(t.getOffsetAtPoint, -10**6, 10**6, 0)
    try:
        c = obj.queryComponent()
    except NotImplementedError:
        c = None
    if c is not None:
        for p in bad:
            quietly(c.getAccessibleAtPoint, p, -p, 0)
            quietly(c.contains, p, p, 1)
    try:
        table = obj.queryTable()
    except NotImplementedError:
        table = None
    if table is not None:
        for i in bad:
            quietly(table.getAccessibleAt, i, 0)
            quietly(table.getAccessibleAt, 0, i)
            quietly(table.getIndexAt, i, i)
            quietly(table.getRowAtIndex, i)
            quietly(table.isSelected, i, 0)
            quietly(table.isRowSelected, i)
    try:
        a = obj.queryAction()
    except NotImplementedError:
        a = None
    if a is not None:
        for i in (-1, 1, 2**31 - 1):
            quietly(a.getName, i)
            quietly(a.doAction, i)


def listen_for(kinds, before):
    """Records the events while the test script presses keys; prints "listening" first."""
    seen = []

    def record(event):
        seen.append((event.type, event.source.name, event.detail1))

    for kind in kinds:
        pyatspi.Registry.registerEventListener(record, kind)
    before()
    time.sleep(0.3)
    print("listening", flush=True)
    loop = GLib.MainLoop()
    GLib.timeout_add(1500, loop.quit)
    loop.run()
    return seen


def reveal():
    """window:activate for the main window once the splash is over and the field shows."""
    seen = []

    def record(event):
        if event.source.name == "Onirka":
            field = [event.source.getChildAtIndex(i) for i in range(event.source.childCount)
                     if event.source.getChildAtIndex(i).getRoleName() == "entry"]
            seen.append(bool(field) and "showing" in states(field[0]))

    pyatspi.Registry.registerEventListener(record, "window:activate")
    find_app()
    print("listening", flush=True)
    loop = GLib.MainLoop()
    GLib.timeout_add(5000, loop.quit)
    loop.run()
    if True not in seen:
        fail(f"no activation once the controls showed: {seen}")


def wait_until(predicate, seconds):
    """Serves the bus until the predicate holds, for at most the given time."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()


def box_of(obj):
    """The alert an object is or lies in, or None."""
    while obj is not None and obj.getRoleName() not in ("alert", "application"):
        obj = obj.parent
    return obj if obj is not None and obj.getRoleName() == "alert" else None


def box_text(box):
    return " ".join(box.getChildAtIndex(i).name for i in range(box.childCount)
                    if box.getChildAtIndex(i).getRoleName() == "label")


def alert():
    """A start that failed: the box that says why is on the bus as it shows, before the reveal,
    told as a new window is (added, created, activated, its button focused). The reveal's own
    box covers it; once that one is closed through its button, the first is activated again."""
    seen = []

    def record(event):
        try:
            source = event.source
            if event.type.startswith("object:children-changed"):
                if source.getRoleName() != "application" or event.any_data is None:
                    return
                box = event.any_data if event.any_data.getRoleName() == "alert" else None
            else:
                box = box_of(source)
            if box is None:
                return
            kind = event.type.split(":")[1]
            if kind == "state-changed":
                if not event.detail1 or source.getRoleName() != "push button":
                    return
                kind = "focus"
            seen.append((time.monotonic(), kind, box_text(box), box))
        except Exception:  # noqa: BLE001 - an object gone by the time it is asked
            pass

    for kind in ("object:children-changed:add", "window:create", "window:activate",
                 "object:state-changed:focused"):
        pyatspi.Registry.registerEventListener(record, kind)
    print("listening", flush=True)
    started = time.monotonic()

    def told(what, says, after=0.0):
        return [t for t, k, text, _ in seen if k == what and says in text and t > after]

    def box_says(says):
        return [b for _, _, text, b in seen if says in text][-1]

    if not wait_until(lambda: told("focus", "no-such-directory"), 3):
        fail(f"the failed start's box was not told of within 3 s: {[k for _, k, _, _ in seen]}")
    first = [min(told(k, "no-such-directory")) if told(k, "no-such-directory") else None
             for k in ("children-changed", "create", "activate", "focus")]
    if None in first or first != sorted(first):
        fail(f"the box was told of out of order (added, created, activated, focused): {first}")
    if first[-1] - started > 2.8:
        fail(f"the box was told of {first[-1] - started:.2f} s after the start, with the reveal")
    box = box_says("no-such-directory")
    if box.name != "Onirka" or {"active", "showing"} - states(box):
        fail(f"the alert is {box.name!r}, {sorted(states(box))}")

    # The reveal cannot give the field the focus while the box is open: a box of its own.
    if not wait_until(lambda: told("focus", "Cannot focus"), 5):
        fail("the reveal's box was not told of")
    second = box_says("Cannot focus")
    covered = time.monotonic()
    press_ok(second)
    if not wait_until(lambda: told("activate", "no-such-directory", covered)
                      and told("focus", "no-such-directory", covered), 3):
        fail(f"the first box was not activated again: {[(k, x[:20]) for _, k, x, _ in seen]}")
    press_ok(box)
    app = find_app()
    if not wait_until(lambda: not [a for a in app if a.getRoleName() == "alert"], 3):
        fail("pressing OK did not close the alerts")


def press_ok(box):
    button = [box.getChildAtIndex(i) for i in range(box.childCount)
              if box.getChildAtIndex(i).getRoleName() == "push button"]
    if not button or button[0].name != "OK" or "focused" not in states(button[0]):
        fail(f"the alert {box_text(box)!r} has no focused OK button")
    button[0].queryAction().doAction(0)


def main():
    phase = sys.argv[1]
    if phase == "reveal":
        return reveal()
    if phase == "line":
        # One line of the description as it shows, for a screen reader's words to be matched.
        frame = find_app().getChildAtIndex(0)
        print(lines_on_screen(child(frame, "text", "Opis:"))[int(sys.argv[2])].strip())
        return
    if phase == "alert":
        return alert()
    app = find_app()
    if app.childCount != 1:
        fail(f"the application has {app.childCount} windows")
    frame = app.getChildAtIndex(0)
    if frame.getRoleName() != "frame" or frame.name != "Onirka":
        fail(f"the window is {frame.getRoleName()} {frame.name!r}")
    field = child(frame, "entry", "Szukaj:")
    # The list is a table of one column: its rows are counted in one call, its items never
    # fetched one by one for that.
    symbols = child(frame, "table", "Wyniki szukania:")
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
        if item.getRoleName() != "table cell" or item.name != "KOT":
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
                     "object:state-changed:focused", "object:announcement",
                     "object:property-change:accessible-description",
                     "object:active-descendant-changed"):
            pyatspi.Registry.registerEventListener(record, kind)
        keys = []

        def key(event):
            keys.append((event.type, event.event_string, time.monotonic(), event.hw_code))
            return False

        pyatspi.Registry.registerKeystrokeListener(
            key, mask=pyatspi.allModifiers(),
            kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT))
        print("listening", flush=True)
        loop = GLib.MainLoop()
        GLib.timeout_add(3000, loop.quit)
        loop.run()
        pressed = "".join(k for t, k, _, _ in keys if t == pyatspi.KEY_PRESSED_EVENT)
        released = "".join(k for t, k, _, _ in keys if t == pyatspi.KEY_RELEASED_EVENT)
        if pressed != "kot" or released != "kot":
            fail(f"the keys heard were pressed {pressed!r}, released {released!r}")
        # Each with the keyboard's own code for it, as the keyboard map has it.
        codes = dict(pair.split("=") for pair in os.environ["KEY_CODES"].split())
        wrong = [(k, c) for _, k, _, c in keys if str(c) != codes.get(k)]
        if wrong:
            fail(f"the key codes heard were {wrong}; the map has {codes}")
        # Typing leaves the focus where it is, on the field.
        moved = [(t, n) for t, n, d in seen if t.startswith("object:state-changed:focused")
                 or t.startswith("object:active-descendant-changed")]
        if moved:
            fail(f"typing moved the focus: {moved}")
        if "manages descendants" not in states(symbols):
            fail(f"the list's states are {sorted(states(symbols))}")
        said = [(t, n, d) for t, n, d in seen if (t.startswith("object:announcement") or
                t.startswith("object:property-change:accessible-description")) and n == "Szukaj:"]
        if not any(str(d) == "KOT" for t, n, d in said):
            fail(f"the found symbol was not said on the field: {said}")
        # Screen readers without announcements hear every symbol found as a description of the
        # field, from the first key of the run on.
        announced = [str(d) for t, n, d in said if t.startswith("object:announcement")]
        described = [str(d) for t, n, d in said if t.startswith("object:property-change")]
        if described != announced or described[:1] != ["KABARET"]:
            fail(f"the symbols said were {announced}, described {described}")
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


    if phase == "reading":
        for obj in (field, pane):
            check_lines(obj)
        lines = lines_on_screen(pane)
        if len(lines) < 3:
            fail(f"the description shows as {len(lines)} lines")
        t = field.queryText()
        for boundary in (pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_LINE_START):
            if t.getTextAtOffset(1, boundary) != ("KOT", 0, 3):
                fail(f"the field at 1 by {boundary} is {t.getTextAtOffset(1, boundary)}")
        t = pane.queryText()
        text = t.getText(0, -1)
        # Words: the pieces by words run through the whole text, each one word and its blanks.
        offset, pieces = 0, []
        while offset < len(text):
            piece, start, end = t.getStringAtOffset(offset, pyatspi.TEXT_GRANULARITY_WORD)
            if end <= offset or piece != text[start:end]:
                fail(f"the word at {offset} is {piece!r} at {start}..{end}")
            pieces.append(piece)
            offset = end
        # Enough words that a walk by words is not trivially right: KOT's meaning has some twenty.
        if any(len(re.findall(r"\w+", p)) != 1 for p in pieces) or len(pieces) < 12:
            fail(f"the words read are {pieces}")
        sentence = t.getStringAtOffset(10, pyatspi.TEXT_GRANULARITY_SENTENCE)[0]
        if not (0 < len(sentence) < len(text)):
            fail(f"the sentence at 10 is {sentence!r}")
        x, y, w, h = t.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
        px, py, pw, ph = pane.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if w <= 0 or h <= 0 or not (px <= x < px + pw and py <= y < py + ph):
            fail(f"the first character is at {(x, y, w, h)} in a pane at {(px, py, pw, ph)}")
        return

    if phase == "items":
        count = symbols.childCount
        table = symbols.queryTable()
        if count != 2832 or (table.nRows, table.nColumns) != (count, 1):
            fail(f"the list has {count} items in {table.nRows} rows, {table.nColumns} columns")
        # The search scrolled the list to the found symbol.
        found = symbols.querySelection().getSelectedChild(0).getIndexInParent()
        near = range(max(0, found - 20), min(count, found + 20))
        showing = [i for i in near if "showing" in states(symbols.getChildAtIndex(i))]
        hidden = [i for i in (0, found - 50, found + 50, count - 1)
                  if "showing" in states(symbols.getChildAtIndex(i))]
        if not showing or hidden or showing != list(range(showing[0], showing[-1] + 1)):
            fail(f"showing items: {showing}, far ones showing: {hidden}")
        lx, ly, lw, lh = symbols.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        tops = set()
        for i in showing:
            item = symbols.getChildAtIndex(i)
            x, y, w, h = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if not (lx <= x and ly <= y and y + h <= ly + lh) or h <= 0:
                fail(f"item {i} is at {(x, y, w, h)} in a list at {(lx, ly, lw, lh)}")
            tops.add(y)
            hit = symbols.queryComponent().getAccessibleAtPoint(x + 2, y + h // 2,
                                                                pyatspi.DESKTOP_COORDS)
            if hit is None or hit.name != item.name:
                fail(f"the point on item {i} ({item.name}) finds {hit and hit.name}")
            attrs = dict(a.split(":", 1) for a in item.getAttributes())
            if attrs.get("posinset") != str(i + 1) or attrs.get("setsize") != str(count):
                fail(f"item {i} says {attrs}")
        if len(tops) != len(showing):
            fail("items share their places")
        return

    if phase == "hostile":
        hostile(frame)
        for i in range(frame.childCount):
            hostile(frame.getChildAtIndex(i))
        for i in (0, 5, symbols.childCount - 1):
            hostile(symbols.getChildAtIndex(i))
        for index in (-1, symbols.childCount, 2**31 - 1):
            quietly(symbols.getChildAtIndex, index)
            quietly(symbols.querySelection().selectChild, index)
            quietly(symbols.querySelection().isChildSelected, index)
            quietly(symbols.querySelection().getSelectedChild, index)
            quietly(symbols.querySelection().deselectChild, index)
        time.sleep(0.5)
        if text_of(field) != "KOT" or find_app() is None:
            fail("the program changed or went away under hostile calls")
        return

    if phase == "menu":
        seen = listen_for(["object:state-changed:focused"], lambda: None)
        menus = [frame.getChildAtIndex(i) for i in range(frame.childCount)
                 if frame.getChildAtIndex(i).getRoleName() == "popup menu"]
        if len(menus) != 1 or "showing" not in states(menus[0]):
            fail(f"no popup menu shows: {[m.getRoleName() for m in menus]}")
        menu = menus[0]
        items = [menu.getChildAtIndex(i) for i in range(menu.childCount)]
        names = [i.name for i in items if i.getRoleName() == "menu item"]
        if names[:4] != ["Cofnij", "Wytnij", "Kopiuj", "Wklej"] or "Zaznacz wszystko" not in names:
            fail(f"the menu's items are {names}")
        cannot = [i.name for i in items if i.getRoleName() == "menu item"
                  and "sensitive" not in states(i)]
        # Nothing is selected in the field: what works on a selection cannot act.
        if "Wytnij" not in cannot or "Zaznacz wszystko" in cannot:
            fail(f"the items that cannot act are {cannot}")
        focused = [i for i in items if "focused" in states(i)]
        if len(focused) != 1 or "focused" in states(field):
            fail(f"focused items: {[i.name for i in focused]}, field {sorted(states(field))}")
        # Opened from the keyboard, the first command that can act is chosen at once.
        first = [i.name for i in items if i.getRoleName() == "menu item"
                 and "sensitive" in states(i)][0]
        if focused[0].name != first:
            fail(f"the menu opened on {focused[0].name!r}, the first that can act is {first!r}")
        if not any(n == focused[0].name and d == 1 for _, n, d in seen):
            fail(f"the chosen command was not focused on the bus: {seen}")
        return

    if phase == "menuend":
        for _ in range(20):
            if "focused" in states(field):
                break
            time.sleep(0.05)
        else:
            fail("the field did not get the focus back")
        if any(frame.getChildAtIndex(i).getRoleName() == "popup menu" and
               "showing" in states(frame.getChildAtIndex(i)) for i in range(frame.childCount)):
            fail("the menu still shows")
        return

    if phase == "caret":
        seen = listen_for(["object:text-caret-moved"], lambda: pane.queryComponent().grabFocus())
        t = pane.queryText()
        if "focused" not in states(pane):
            fail("the description did not take the focus")
        # Down, Up, Right, Ctrl+Right, End and Home, as a text view moves its caret: by the
        # lines shown, by a character, to the end of the word, to the line's ends.
        text = t.getText(0, -1)
        second = t.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)[2]
        word_end = re.search(r"\w+", text[1:]).end() + 1
        line_end = second - 1 if text[second - 1] == "\n" else second
        expected = [second, 0, 1, word_end, line_end, 0]
        moves = [d for _, n, d in seen if n == "Opis:"]
        # The caret comes with the focus, at the start: that is no key's move.
        if moves[:1] == [0]:
            moves = moves[1:]
        if moves != expected:
            fail(f"the caret moves told were {moves}, the keys moved it to {expected}")
        # What a screen reader then reads at the caret: the word Ctrl+Right reached.
        word, start, end = t.getTextAtOffset(word_end - 1, pyatspi.TEXT_BOUNDARY_WORD_START)
        if not (start < word_end <= end) or re.match(r"\w+", word).group() != text[start:word_end]:
            fail(f"the word before {word_end} reads {word!r} at {start}..{end}")
        return

    if phase == "select":
        seen = listen_for(["object:text-selection-changed"],
                          lambda: field.queryComponent().grabFocus())
        t = field.queryText()
        if t.getNSelections() != 1 or t.getSelection(0) != (0, 3):
            fail(f"the field has {t.getNSelections()} selections: {t.getSelection(0)}")
        if not any(n == "Szukaj:" for _, n, _ in seen):
            fail(f"no selection change was reported: {seen}")
        return

    if phase == "close":
        action = close.queryAction()
        if action.nActions != 1 or action.getName(0) != "click":
            fail("the close button has no click action")
        action.doAction(0)
        # The closing pause hides the working controls at once; calls made during it change
        # nothing and end nothing early.
        for _ in range(40):
            if "showing" not in states(field):
                break
            time.sleep(0.05)
        else:
            fail("pressing Zamknij did not begin the closing pause")
        for _ in range(3):
            quietly(action.doAction, 0)
            quietly(field.queryComponent().grabFocus)
            quietly(symbols.querySelection().selectChild, 3)
            quietly(pane.queryText().setCaretOffset, 5)
            hostile(field)
        return

    fail(f"unknown phase {phase}")


main()
