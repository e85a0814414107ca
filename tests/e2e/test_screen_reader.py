#!/usr/bin/env python3
"""The program with the Orca screen reader, as a blind user meets it: what Orca says, read from
its debug log (lines "SPEECH OUTPUT: '...'"), with a private D-Bus session. Speech goes nowhere:
a private HOME whose speech-dispatcher speaks through libao's null driver. Each step waits for
what it expects to hear. Real keys, pressed through XTEST, on two desktops:

- X11: a private Xvfb display with openbox;
- Wayland: the program a native Wayland client of weston, whose x11 backend gives it a seat with
  a keyboard, inside a private Xvfb display that takes the keys. Orca 43 runs on that X display,
  as on a Wayland desktop it runs on Xwayland's: it reads the keyboard map from $DISPLAY.

What is heard is compared by its words, as a listener tells them apart: the names, the days and
the roles, by the names Orca gives the roles on each release (Orca 43 says "push button", Orca 48
"button"), without the punctuation around the words or how Orca groups them into utterances.

Usage: test_screen_reader.py PROGRAM SYSTEM_PYTHON [unittest options]
(SYSTEM_PYTHON: the Python that Orca and its AT-SPI bindings are installed for)"""
import os
import re
import shutil
import string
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

SIGNS = ["овен", "телец", "близнецы", "рак", "лев", "дева", "весы", "скорпион", "стрелец",
         "козерог", "водолей", "рыбы"]
# At most this many of the reader's own words between two things that are heard together: "List
# with 12 items", "Close button Alt+C".
READERS_WORDS = 3


def words(text):
    """The words of `text`, in lower case, without the punctuation at their ends: "24,30,2."
    is "24,30,2" and '"гороскоп"' is "гороскоп"."""
    stripped = (word.strip(string.punctuation + "«»…") for word in text.split())
    return [word.casefold() for word in stripped if word]


def find(heard, phrases, start=0):
    """Where `phrases` (each a list of words) are heard in this order in the words `heard`, from
    `start` on: each phrase word for word, the first where it begins and the next within
    READERS_WORDS words of the one before. Returns the index past the last phrase, or None."""
    def at(phrase, position):
        return heard[position:position + len(phrase)] == phrase
    for begin in range(start, len(heard)):
        if not at(phrases[0], begin):
            continue
        end = begin + len(phrases[0])
        for phrase in phrases[1:]:
            end = next((position + len(phrase)
                        for position in range(end, min(end + READERS_WORDS, len(heard)) + 1)
                        if at(phrase, position)), None)
            if end is None:
                break
        else:
            return end
    return None


def reader_roles(env, *roles):
    """The names Orca gives the AT-SPI roles `roles` (LIST, PUSH_BUTTON, ...) in `env`."""
    done = subprocess.run(
        [SYSTEM_PYTHON, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                     "reader_roles.py"), *roles],
        env=env, check=True, capture_output=True, text=True)
    return done.stdout.splitlines()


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
        if not wait_for(lambda: find(self.heard(), [words("Screen reader on")]), 120):
            raise RuntimeError("Orca did not start")

    def close(self):
        for process in (self.process, self.speech):
            if process is not None:
                stop(process, 10)
        self.speech = self.process = None
        shutil.rmtree(self.home, ignore_errors=True)

    def heard(self):
        """The words of everything Orca has said, in turn."""
        if not os.path.exists(self.log):
            return []
        said = []
        with open(self.log, encoding="utf-8", errors="replace") as log:
            for line in log:
                # SPEECH OUTPUT: 'рак.'{'established': False}
                match = re.search(r"SPEECH OUTPUT: '(.*)'\s*(\{.*\})?$", line)
                if match:
                    said.extend(words(match.group(1)))
        return said


class ScreenReader:
    """The checks, against a program started in the desktop session of each subclass, with an
    Orca of each test's own: Orca 48 keeps what it says of an object for up to two seconds by the
    address of the object's proxy, and an object of the next program may get that address (a
    row then said with the hint of the last program's list)."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.Session()
        cls.addClassCleanup(cls.session.close)
        cls.session.session_bus()
        list_role, button_role = reader_roles(cls.orca_environment(), "LIST", "PUSH_BUTTON")
        # The list by its name, role and count of rows, then its hint; the button the same.
        cls.sign_list = ("Знаки зодиака", list_role, "12",
                         "выберите свой знак задиака  и нажмите Entor")
        cls.close_button = ("Close", button_role, "выберите Close для выхода из программы")

    def setUp(self):
        self.orca = Orca(self.orca_environment())
        self.addCleanup(self.orca.close)
        self.mark = 0
        self.process = self.start()
        self.addCleanup(end, self.process)
        # The window's title (Orca 51 says no role for a window), then the list, which has the
        # focus at start.
        self.hear('"гороскоп"')
        self.heard_at_start = self.hear(*self.sign_list)

    def hear(self, *phrases):
        """Waits until Orca has said these phrases together, in this order (as `find` finds
        them), after what it said before; returns the words it said up to the last of them."""
        phrases = [words(phrase) for phrase in phrases]
        heard = []

        def found():
            heard[:] = self.orca.heard()
            return find(heard, phrases, self.mark)
        end_of_phrases = wait_for(found, 30)
        self.assertIsNotNone(end_of_phrases,
                             f"not heard: {phrases}; heard: {heard[self.mark:]}")
        said, self.mark = heard[self.mark:end_of_phrases], end_of_phrases
        return said

    def test_the_days_follow_the_sign(self):
        keyboard = self.session.keyboard
        keyboard.type(DOWN)
        self.hear("овен", "Благоприятные 20. Неблагоприятные 24-13.")
        keyboard.type(DOWN, DOWN, DOWN)
        self.hear("рак", "Благоприятные 24,30,2,6,12,16. Неблагоприятные 26,5,18.")
        keyboard.type(END)
        self.hear("рыбы ", "Благоприятные 20. Неблагоприятные 1,2.")
        with self.session.layout("ru"):
            keyboard.type(RUSSIAN["с"], RUSSIAN["к"])
            self.hear("скорпион",
                      "Благоприятные 24,29,31,2,6,12,20. Неблагоприятные 26,28,5,18.")

    def test_a_sign_without_unfavourable_days(self):
        # Everything said from близнецы up to the next sign, рак, which has both headings.
        keyboard = self.session.keyboard
        keyboard.type(DOWN, DOWN, DOWN)
        heard = self.hear("близнецы")
        keyboard.type(DOWN)
        heard = heard[-1:] + self.hear("рак")
        self.assertIsNotNone(find(heard, [words("Благоприятные 12-19.")]), heard)
        self.assertNotIn("неблагоприятные", heard)

    def test_the_list_alone_is_heard_when_it_takes_the_focus(self):
        # At start and whenever the list takes the focus, it is heard with its name, role, rows
        # and hint, and no row is heard, for none is chosen: everything from the window's title
        # on, until the focus has gone to the button a second time.
        keyboard = self.session.keyboard
        heard = self.heard_at_start
        keyboard.type(TAB)
        heard += self.hear(*self.close_button)
        keyboard.type(TAB)
        heard += self.hear(*self.sign_list)
        keyboard.type(TAB)
        heard += self.hear(*self.close_button)
        self.assertFalse(set(SIGNS) & set(heard), heard)

    def test_tab_to_close_and_alt_c(self):
        self.session.keyboard.type(TAB)
        self.hear(*self.close_button)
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
