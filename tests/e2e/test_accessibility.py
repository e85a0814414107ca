#!/usr/bin/env python3
"""What a screen reader finds in the running program over AT-SPI: each control's role, name and
description, the day line following the selection, the Close button's action, and (on X11, where
the window has the keyboard) what it is told of the focus from the start; on X11, and natively
on Wayland under a headless compositor. Accessibility is switched on as a screen reader
switches it on, through the accessibility bus's IsEnabled.

Usage: test_accessibility.py PROGRAM SOURCE_DIR [unittest options]"""
import os
import sys
import unittest
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from day_texts import day_texts  # noqa: E402
from wsession import WaylandSession  # noqa: E402
from xsession import (SessionBus, XSession, end, switch_on_accessibility,  # noqa: E402
                      wait_for)

PROGRAM = None
SOURCE = None
BUS = None
pyatspi = None
GLib = None
# What a screen reader is told of the focus, in turn: (process, role, name, taken or lost).
FOCUS = []

SIGNS = ["овен", "телец", "близнецы", "рак", "лев", "дева", "весы", "скорпион", "стрелец",
         "козерог", "водолей", "рыбы "]


def setUpModule():
    global BUS, pyatspi, GLib
    # One bus for both desktops: the AT-SPI bindings below connect once, to the bus named here.
    BUS = SessionBus()
    unittest.addModuleCleanup(BUS.close)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = BUS.address
    switch_on_accessibility()
    # The bindings find the accessibility bus first by these, then through the session bus.
    for name in ("AT_SPI_BUS_ADDRESS", "DISPLAY"):
        os.environ.pop(name, None)
    import pyatspi as atspi  # connects to the bus named above
    from gi.repository import GLib as glib
    pyatspi, GLib = atspi, glib
    # Before any program starts, so that each tells of the focus from its start on.
    pyatspi.Registry.registerEventListener(hear_focus, "object:state-changed:focused")


def hear_focus(event):
    source = event.source
    FOCUS.append((source.get_process_id(), source.getRole(), source.name, bool(event.detail1)))


def focus_of(process):
    """What a screen reader has been told of the focus in `process`: (role, name, taken)."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass  # the events that have come, each to its listener
    return [(role, name, taken) for pid, role, name, taken in FOCUS if pid == process.pid]


def descendants(accessible, role):
    found = []
    for child in accessible:
        if child is None:
            continue
        if child.getRole() == role:
            found.append(child)
        found.extend(descendants(child, role))
    return found


def do_action(accessible, name):
    action = accessible.queryAction()
    action.doAction([action.getName(i) for i in range(action.nActions)].index(name))


class Accessibility:
    """The checks, run against a program started in the display session of each subclass."""

    Session = None

    @classmethod
    def setUpClass(cls):
        cls.session = cls.Session()
        cls.addClassCleanup(cls.session.close)
        cls.session.env["DBUS_SESSION_BUS_ADDRESS"] = BUS.address

    def start(self):
        raise NotImplementedError

    def setUp(self):
        self.process = self.start()
        self.addCleanup(end, self.process)
        self.frame = wait_for(self.find_frame, 15)
        self.assertIsNotNone(self.frame, "the program's window is not on the accessibility bus")

    def find_frame(self):
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.get_process_id() == self.process.pid:
                frames = [c for c in application if c is not None
                          and c.getRole() == pyatspi.ROLE_FRAME
                          and c.getState().contains(pyatspi.STATE_SHOWING)]
                if frames:
                    return frames[0]
        return None

    def test_roles_names_and_descriptions(self):
        self.assertEqual(self.frame.name, '"гороскоп"')
        labels = descendants(self.frame, pyatspi.ROLE_LABEL)
        self.assertEqual([label.name for label in labels],
                         ["гороскоп с 22 ноября по 23 декабря",
                          "Благоприятные" + " " * 19 + "Неблагоприятные", ""])

        [sign_list] = descendants(self.frame, pyatspi.ROLE_LIST)
        self.assertEqual(sign_list.name, "Знаки зодиака")
        self.assertEqual(sign_list.description, "выберите свой знак задиака  и нажмите Entor")
        items = [item for item in sign_list if item.getRole() == pyatspi.ROLE_LIST_ITEM]
        self.assertEqual([item.name for item in items], SIGNS)

        [button] = descendants(self.frame, pyatspi.ROLE_PUSH_BUTTON)
        self.assertEqual(button.name, "Close")
        self.assertEqual(button.description, "выберите Close для выхода из программы")
        for label in labels:
            self.assertEqual(label.description, "")  # labels carry no hint

    def test_day_line_follows_the_selection(self):
        texts = day_texts(SOURCE)
        [sign_list] = descendants(self.frame, pyatspi.ROLE_LIST)
        day_line = descendants(self.frame, pyatspi.ROLE_LABEL)[2]
        for row in (3, 0, 9, 11):
            do_action(sign_list.getChildAtIndex(row), "Toggle")  # what a reader offers for a row
            self.assertTrue(wait_for(lambda: day_line.name == texts[row], 5),
                            f"row {row}: {day_line.name!r}")

    def test_close_button_press(self):
        [button] = descendants(self.frame, pyatspi.ROLE_PUSH_BUTTON)
        do_action(button, "Press")
        status = self.process.wait(10)
        self.assertEqual(status, 0, self.process.stdout.read().decode(errors="replace"))


class OnX11(Accessibility, unittest.TestCase):
    Session = XSession

    def start(self):
        self.process, self.window = self.session.start(PROGRAM)
        return self.process

    def test_the_list_alone_takes_the_focus_at_start(self):
        # Everything a reader is told of the focus from the start until the focus moves on to the
        # button: the list takes it, with no row before or after it, and gives it up.
        sign_list = (pyatspi.ROLE_LIST, "Знаки зодиака")
        button = (pyatspi.ROLE_PUSH_BUTTON, "Close")
        self.assertTrue(wait_for(lambda: (*sign_list, True) in focus_of(self.process), 10),
                        focus_of(self.process))
        self.session.xdotool("key", "Tab")
        self.assertTrue(wait_for(lambda: (*button, True) in focus_of(self.process), 10),
                        focus_of(self.process))
        self.assertEqual(focus_of(self.process),
                         [(*sign_list, True), (*sign_list, False), (*button, True)])

    def test_keys_move_the_selection_a_reader_sees(self):
        texts = day_texts(SOURCE)
        [sign_list] = descendants(self.frame, pyatspi.ROLE_LIST)
        day_line = descendants(self.frame, pyatspi.ROLE_LABEL)[2]
        self.session.xdotool("windowactivate", "--sync", self.window)
        for row in range(3):
            self.session.xdotool("key", "Down")
            self.assertTrue(wait_for(lambda: day_line.name == texts[row], 5))
            self.assertTrue(sign_list.getChildAtIndex(row).getState().contains(
                pyatspi.STATE_SELECTED))

    def test_a_click_moves_the_selection_a_reader_sees(self):
        texts = day_texts(SOURCE)
        [sign_list] = descendants(self.frame, pyatspi.ROLE_LIST)
        day_line = descendants(self.frame, pyatspi.ROLE_LABEL)[2]
        for row in (5, 2):
            # Where the row is in the window as the reader is told, on the screen where the X
            # server has the window (the program may not have heard yet where it was put).
            row_item = sign_list.getChildAtIndex(row)
            box = row_item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            window = self.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            x, y, _, _ = self.session.client_origin(self.window)
            self.session.click(x + box.x - window.x + box.width // 2,
                               y + box.y - window.y + box.height // 2)
            self.assertTrue(wait_for(lambda: day_line.name == texts[row], 5),
                            f"row {row}: {day_line.name!r}")
            self.assertTrue(row_item.getState().contains(pyatspi.STATE_SELECTED))


class OnWayland(Accessibility, unittest.TestCase):
    Session = WaylandSession

    def start(self):
        return self.session.start(PROGRAM)  # no X display in its environment: Wayland or nothing


if __name__ == "__main__":
    warnings.filterwarnings("ignore", category=DeprecationWarning)  # pyatspi on newer AT-SPI
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
