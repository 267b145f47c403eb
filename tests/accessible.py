#!/usr/bin/python3
"""What a screen reader finds of Emberlyn, read and driven through AT-SPI.

Usage: accessible.py names PID
           Every named thing of the program's windows, one a line: ROLE<tab>NAME, the About
           box's too (opened and closed through the Help menu).
       accessible.py drive PID CAPTURE
           The user's round through a screen reader: checks what each control is called and
           says, opens the Volume panel from the menu and sets the slider to 25 through its
           Value interface, reads the About box, and quits through the Files menu. Prints the
           capture's length in frames at the moment the volume was set.
Exits 1 with a line on stderr at the first thing that is not as it should be.
"""
import os
import sys
import time

import pyatspi

RATE = 44100
FRAME_BYTES = 8  # stereo, 32-bit float


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, test, seconds=60):
    """The value of test() once it is true; generous, for a busy machine."""
    end = time.monotonic() + seconds
    while True:
        try:
            value = test()
        except Exception:  # the tree changes under us while windows open and close
            value = None
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.1)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def states(node):
    return node.getState().getStates()


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find(root, role, name):
    for node in walk(root):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def window(app, role, name):
    """The program's window on the screen; a closed box stays in the tree, hidden."""
    return next((w for w in app if w is not None and w.getRoleName() == role and w.name == name
                 and pyatspi.STATE_SHOWING in states(w)), None)


def action(node, name):
    act = node.queryAction()
    for i in range(act.nActions):
        if act.getName(i) == name:
            return lambda: act.doAction(i)
    fail("%s %r has no action %s" % (node.getRoleName(), node.name, name))


def open_menu(title):
    """Opens the menu under a menu bar's item and gives its popup, once it shows."""
    action(title, "ShowMenu")()
    popup = title[0]
    wait_for("the menu " + repr(title.name), lambda: pyatspi.STATE_SHOWING in states(popup))
    return popup


def choose(app, frame, menu, item, closes=True):
    """Opens a menu of the bar and presses one of its items, as a screen reader does."""
    bar = next(c for c in frame if c.getRoleName() == "menu bar")
    popup = open_menu(find(bar, "menu item", menu))
    entry = find(popup, "menu item", item)
    if entry is None:
        fail("no item %r in %s" % (item, menu))
    action(entry, "Press")()
    if closes:
        wait_for(menu + " closed", lambda: pyatspi.STATE_SHOWING not in states(popup))


def about_box(app, frame):
    choose(app, frame, "Help", "About...")
    return wait_for("the About box", lambda: window(app, "dialog", "About Emberlyn"))


def close_about(app, box):
    action(find(box, "push button", "OK"), "Press")()
    wait_for("the About box to close", lambda: window(app, "dialog", "About Emberlyn") is None)


def names(pid):
    """Finds its way by places, not captions, for it reads the program in any language: the
    About box is the last item of the last menu, and closes with its one button."""
    app = wait_for("the program on the accessibility bus", lambda: application(pid))
    frame = wait_for("the main window", lambda: window(app, "frame", "Emberlyn"))
    found = [(n.getRoleName(), n.name) for n in walk(frame) if n.name]
    bar = next(c for c in frame if c.getRoleName() == "menu bar")
    popup = open_menu(bar[bar.childCount - 1])
    action(popup[popup.childCount - 1], "Press")()
    box = wait_for("the About box", lambda: next(
        (w for w in app if w.getRoleName() == "dialog" and pyatspi.STATE_SHOWING in states(w)),
        None))
    found += [(n.getRoleName(), n.name) for n in walk(box) if n.name]
    action(next(n for n in walk(box) if n.getRoleName() == "push button"), "Press")()
    wait_for("the About box to close", lambda: pyatspi.STATE_SHOWING not in states(box))
    for role, name in found:
        print("%s\t%s" % (role, name.replace("\n", " ")))


def captured_frames(capture):
    """Frames in the capture so far: what follows its data chunk's header."""
    with open(capture, "rb") as wave:
        head = wave.read(256)
    data = head.find(b"data")
    if data < 0:
        return 0
    return max(0, (os.stat(capture).st_size - data - 8) // FRAME_BYTES)


def expect(condition, message):
    if not condition:
        fail(message)


def drive(pid, capture):
    app = wait_for("the program on the accessibility bus", lambda: application(pid))
    frame = wait_for("the main window", lambda: window(app, "frame", "Emberlyn"))

    # The menus, and which of their choices are checked.
    checked = {"Off", "Quit", "Yellow", "Sparks"}  # as the test's settings file has them
    bar = next((c for c in frame if c.getRoleName() == "menu bar"), None)
    expect(bar is not None, "no menu bar")
    titles = [c.name for c in bar]
    expect(titles == ["Files", "View", "Flame", "Sound", "Help"], "menus %s" % titles)
    items = []
    for node in walk(bar):
        if node.getRoleName() != "menu item" or not node.name or node.childCount:
            continue
        items.append(node.name)
        # Files has a Quit that is a command; the timer's is a choice.
        name = node.name
        choice = name in checked and (name != "Quit" or node.parent.parent.name == "Sleep Timer")
        expect((pyatspi.STATE_CHECKED in states(node)) == choice, "%r checked wrongly" % name)
        expect(node.queryAction().getName(0) == "Press", "%r cannot be pressed" % name)
    expect(len(items) == 22, "the menus' items: %s" % items)

    # The panels' sliders, named after what they set, with their ranges.
    sliders = {"Flame Width": (50, 100, 100), "Flame Decay": (1, 5, 2),
               "Burning Rate": (1, 10, 5), "Sound Volume": (1, 100, 100)}
    for name, (low, high, now) in sliders.items():
        slider = find(frame, "slider", name)
        expect(slider is not None, "no slider named %r" % name)
        value = slider.queryValue()
        expect((value.minimumValue, value.maximumValue, value.currentValue) == (low, high, now),
               "%s: %s..%s at %s" % (name, value.minimumValue, value.maximumValue,
                                     value.currentValue))
    graphics = [n.name for n in walk(frame) if n.getRoleName() == "image"]
    expect(graphics == ["Fire"], "the fire view is %s" % graphics)

    # Volume... shows its panel with the keyboard's focus in the slider.
    choose(app, frame, "Sound", "Volume...")
    volume = find(frame, "slider", "Sound Volume")
    wait_for("the volume slider shown and focused",
             lambda: {pyatspi.STATE_SHOWING, pyatspi.STATE_FOCUSED} <= set(states(volume)))
    # The fire's bed is heard steady once the lighting's two seconds are over.
    wait_for("four seconds of sound", lambda: captured_frames(capture) > 4 * RATE)
    volume.queryValue().currentValue = 25
    set_at = captured_frames(capture)
    wait_for("the slider at 25", lambda: volume.queryValue().currentValue == 25)
    wait_for("a second and a half more sound",
             lambda: captured_frames(capture) > set_at + 3 * RATE // 2)

    # The About box: its texts, its link and its button.
    box = about_box(app, frame)
    labels = [n.name for n in walk(box) if n.getRoleName() == "label"]
    for text in ("Emberlyn", "Version 1.0"):
        expect(text in labels, "the About box says no %r: %s" % (text, labels))
    expect(any("Emberlyn developers" in t for t in labels), "no notice: %s" % labels)
    links = [n for n in walk(box) if n.getRoleName() == "link"]
    expect(len(links) == 1 and links[0].name.startswith("http"),
           "links %s" % [n.name for n in links])
    action(links[0], "Press")  # one it has
    ok = find(box, "push button", "OK")
    expect(ok is not None and pyatspi.STATE_FOCUSED in states(ok), "OK is not focused")
    close_about(app, box)

    choose(app, frame, "Files", "Quit", closes=False)
    print(set_at)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "names":
        names(int(sys.argv[2]))
    elif len(sys.argv) == 4 and sys.argv[1] == "drive":
        drive(int(sys.argv[2]), sys.argv[3])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
