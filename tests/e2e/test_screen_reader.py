#!/usr/bin/env python3
"""The program with the Orca screen reader, as a blind user meets it: what Orca says, read from
its debug log (lines "SPEECH OUTPUT: '...'"), with a private D-Bus session. Speech goes nowhere:
a private HOME whose speech-dispatcher speaks through libao's null driver. Each step waits for
what it expects to hear. Real keys, pressed through XTEST, on two desktops:

- X11: a private Xvfb display with openbox;
- Wayland: the program a native Wayland client of weston, whose x11 backend gives it a seat with
  a keyboard, inside a private Xvfb display that takes the keys. Orca 43 runs on that X display,
  as on a Wayland desktop it runs on Xwayland's: it reads the keyboard map from $DISPLAY.

Usage: test_screen_reader.py PROGRAM SYSTEM_PYTHON [unittest options]
(SYSTEM_PYTHON: the Python that Orca and its AT-SPI bindings are installed for)"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wsession import SeatSession  # noqa: E402
from xsession import (ALT_L, DOWN, END, RUSSIAN, TAB, XSession, end, stop,  # noqa: E402
                      switch_on_accessibility, wait_for)

PROGRAM = None
SYSTEM_PYTHON = None


class Orca:
    """Orca on the session bus and X display of `env`, with a private HOME and a speech-dispatcher
    of its own, started as a screen reader starts (IsEnabled on the accessibility bus)
    and ready once it has said so. What was started is ended again if a step fails; close() ends
    Orca and speech-dispatcher."""

    def __init__(self, env):
        self.home = tempfile.mkdtemp(prefix="horoscope-orca-")
        self.speech = self.process = None
        try:
            self._start(env)
        except BaseException:
            self.close()
            raise

    def _start(self, env):
        config = os.path.join(self.home, ".config")
        os.makedirs(os.path.join(config, "speech-dispatcher"))
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as conf:
            conf.write('AudioOutputMethod "libao"\n'
                       'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                       'DefaultModule espeak-ng\nDefaultLanguage "ru"\n')
        with open(os.path.join(self.home, ".libao"), "w") as libao:
            libao.write("default_driver=null\n")  # without a sound device, speech can block Orca
        env = dict(env, HOME=self.home, XDG_CONFIG_HOME=config,
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   # GStreamer scans its plugins on its first start in a new cache: one cache
                   # for the run.
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        # Started here rather than by Orca's first words, so that it ends with Orca: one that
        # Orca starts outlives it.
        self.speech = subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout", "0"],
                                       env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        socket = os.path.join(env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        if not wait_for(lambda: os.path.exists(socket), 30):
            raise RuntimeError("speech-dispatcher did not start")
        # Before Orca, so that a program started at once already finds it on.
        switch_on_accessibility(env)
        self.log = os.path.join(self.home, "orca.log")
        self.process = subprocess.Popen(
            [SYSTEM_PYTHON, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                         "run_orca.py"), self.log],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: "Screen reader on." in self.spoken(0), 120):
            raise RuntimeError("Orca did not start")

    def close(self):
        for process in (self.process, self.speech):
            if process is not None:
                stop(process, 10)
        self.speech = self.process = None
        shutil.rmtree(self.home, ignore_errors=True)

    def spoken(self, start):
        """What Orca has said, an utterance an item, from the `start`th utterance on."""
        if not os.path.exists(self.log):
            return []
        said = []
        with open(self.log, encoding="utf-8", errors="replace") as log:
            for line in log:
                # SPEECH OUTPUT: 'рак.'{'established': False}
                match = re.search(r"SPEECH OUTPUT: '(.*)'\s*(\{.*\})?$", line)
                if match:
                    said.append(match.group(1))
        return said[start:]


class ScreenReader:
    """The checks, against a program started in the desktop session of each subclass, with one
    Orca for all of a subclass's tests."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.Session()
        cls.addClassCleanup(cls.session.close)
        cls.session.session_bus()
        cls.orca = Orca(cls.orca_environment())
        cls.addClassCleanup(cls.orca.close)

    def setUp(self):
        self.mark = len(self.orca.spoken(0))
        self.process = self.start()
        self.addCleanup(end, self.process)
        self.hear('"гороскоп" frame.')

    def hear(self, *utterances):
        """Waits until Orca has said these utterances in this order, after what it said before;
        returns everything it said up to the last of them."""
        def found():
            said = self.orca.spoken(self.mark)
            position = 0
            for utterance in utterances:
                try:
                    position = said.index(utterance, position) + 1
                except ValueError:
                    return None
            return said[:position]
        heard = wait_for(found, 30)
        self.assertIsNotNone(heard, f"not heard: {utterances}; heard: {self.orca.spoken(self.mark)}")
        self.mark += len(heard)
        return heard

    def test_the_days_follow_the_sign(self):
        keyboard = self.session.keyboard
        keyboard.type(DOWN)
        self.hear("овен.", "Благоприятные 20. Неблагоприятные 24-13.")
        keyboard.type(DOWN, DOWN, DOWN)
        self.hear("рак.", "Благоприятные 24,30,2,6,12,16. Неблагоприятные 26,5,18.")
        keyboard.type(END)
        self.hear("рыбы ", "Благоприятные 20. Неблагоприятные 1,2.")
        with self.session.layout("ru"):
            keyboard.type(RUSSIAN["с"], RUSSIAN["к"])
            self.hear("скорпион.",
                      "Благоприятные 24,29,31,2,6,12,20. Неблагоприятные 26,28,5,18.")

    def test_a_sign_without_unfavourable_days(self):
        # Everything said from близнецы up to the next sign, рак, which has both headings.
        keyboard = self.session.keyboard
        keyboard.type(DOWN, DOWN, DOWN)
        heard = self.hear("близнецы.")
        keyboard.type(DOWN)
        heard = heard[-1:] + self.hear("рак.")
        self.assertIn("Благоприятные 12-19.", heard)
        self.assertFalse([said for said in heard if "Неблагоприятные" in said], heard)

    def test_the_list_is_named_when_it_takes_the_focus(self):
        list_heard = ("Знаки зодиака.", "List with 12 items.",
                      "выберите свой знак задиака  и нажмите Entor.")
        self.hear(*list_heard)  # at start
        self.session.keyboard.type(TAB)
        self.hear("Close push button.")
        self.session.keyboard.type(TAB)
        self.hear(*list_heard)

    def test_tab_to_close_and_alt_c(self):
        self.session.keyboard.type(TAB)
        self.hear("Close push button.", "выберите Close для выхода из программы.")
        with self.session.layout("ru"):
            self.session.keyboard.press(ALT_L, RUSSIAN["с"])
            self.assertEqual(self.process.wait(30), 0,
                             self.process.stdout.read().decode(errors="replace")[-3000:])


class OnX11(ScreenReader, unittest.TestCase):
    Session = XSession

    @classmethod
    def orca_environment(cls):
        return cls.session.env

    def start(self):
        process, window = self.session.start(PROGRAM, timeout=30)
        self.session.xdotool("windowactivate", "--sync", window)
        return process


class OnWayland(ScreenReader, unittest.TestCase):
    Session = SeatSession

    @classmethod
    def orca_environment(cls):
        return cls.session.x.env

    def start(self):
        return self.session.start(PROGRAM)  # no X display in its environment: Wayland or nothing


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    SYSTEM_PYTHON = sys.argv.pop(1)
    unittest.main(verbosity=2)
