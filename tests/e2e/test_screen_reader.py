#!/usr/bin/env python3
"""The program with the Orca screen reader, as a blind user meets it: what Orca says, read from
its debug log (lines "SPEECH OUTPUT: '...'"), on a private X display with openbox and a private
D-Bus session. Speech goes nowhere: a private HOME whose speech-dispatcher speaks through libao's
null driver. Each step waits for what it expects to hear.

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
from xsession import ALT_L, RUSSIAN, XSession, end, stop, wait_for  # noqa: E402

PROGRAM = None
SYSTEM_PYTHON = None
SESSION = None
BUS = None
ORCA = None
HOME = None
LOG = None


def setUpModule():
    global SESSION, BUS, ORCA, HOME, LOG
    HOME = tempfile.mkdtemp(prefix="horoscope-orca-")
    config = os.path.join(HOME, ".config")
    os.makedirs(os.path.join(config, "speech-dispatcher"))
    with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as conf:
        conf.write('AudioOutputMethod "libao"\n'
                   'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                   'DefaultModule espeak-ng\nDefaultLanguage "ru"\n')
    with open(os.path.join(HOME, ".libao"), "w") as libao:
        libao.write("default_driver=null\n")  # without a sound device, speech can block Orca

    SESSION = XSession()
    BUS = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    SESSION.env.update(
        DBUS_SESSION_BUS_ADDRESS=BUS.stdout.readline().strip(), HOME=HOME,
        XDG_CONFIG_HOME=config, XDG_DATA_HOME=os.path.join(HOME, ".local", "share"),
        # GStreamer scans its plugins on its first start in a new cache: one cache for the run.
        XDG_CACHE_HOME=os.path.join(HOME, ".cache"))
    # What a screen reader sets on starting, so that programs start their accessibility bridge.
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:ScreenReaderEnabled",
                    "variant:boolean:true"], env=SESSION.env, check=True, capture_output=True)
    LOG = os.path.join(HOME, "orca.log")
    ORCA = subprocess.Popen(
        [SYSTEM_PYTHON, os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_orca.py"),
         LOG], env=SESSION.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_for(lambda: "Screen reader on." in "".join(spoken(0)), 120):
        raise RuntimeError("Orca did not start")


def tearDownModule():
    for process in (ORCA, BUS):
        stop(process, 10)
    BUS.stdout.close()
    SESSION.close()
    shutil.rmtree(HOME, ignore_errors=True)


def spoken(start):
    """What Orca has said, an utterance a line, from the `start`th utterance on."""
    if not os.path.exists(LOG):
        return []
    said = []
    with open(LOG, encoding="utf-8", errors="replace") as log:
        for line in log:
            # SPEECH OUTPUT: 'рак.'{'established': False}
            match = re.search(r"SPEECH OUTPUT: '(.*)'\s*(\{.*\})?$", line)
            if match:
                said.append(match.group(1))
    return said[start:]


class ScreenReader(unittest.TestCase):
    def setUp(self):
        self.mark = len(spoken(0))
        self.process, self.window = SESSION.start(PROGRAM, timeout=30)
        self.addCleanup(end, self.process)
        SESSION.xdotool("windowactivate", "--sync", self.window)
        self.hear('"гороскоп" frame.')

    def hear(self, *utterances):
        """Waits until Orca has said these utterances in this order, after what it said before;
        returns everything it said up to the last of them."""
        def found():
            said = spoken(self.mark)
            position = 0
            for utterance in utterances:
                try:
                    position = said.index(utterance, position) + 1
                except ValueError:
                    return None
            return said[:position]
        heard = wait_for(found, 30)
        self.assertIsNotNone(heard, f"not heard: {utterances}; heard: {spoken(self.mark)}")
        self.mark += len(heard)
        return heard

    def key(self, *keys):
        SESSION.xdotool("key", "--clearmodifiers", *keys)

    def test_the_days_follow_the_sign(self):
        self.key("Down")
        self.hear("овен.", "Благоприятные 20. Неблагоприятные 24-13.")
        self.key("Down", "Down", "Down")
        self.hear("рак.", "Благоприятные 24,30,2,6,12,16. Неблагоприятные 26,5,18.")
        self.key("End")
        self.hear("рыбы ", "Благоприятные 20. Неблагоприятные 1,2.")
        with SESSION.layout("ru"):
            SESSION.keyboard.type(RUSSIAN["с"], RUSSIAN["к"])
            self.hear("скорпион.",
                      "Благоприятные 24,29,31,2,6,12,20. Неблагоприятные 26,28,5,18.")

    def test_a_sign_without_unfavourable_days(self):
        self.key("Down", "Down", "Down")
        self.hear("близнецы.", "Благоприятные 12-19.")
        self.assertNotIn("Неблагоприятные", " ".join(spoken(self.mark)))

    def test_tab_to_close_and_alt_c(self):
        self.key("Tab")
        self.hear("Close push button.", "выберите Close для выхода из программы.")
        with SESSION.layout("ru"):
            SESSION.keyboard.press(ALT_L, RUSSIAN["с"])
            self.assertEqual(self.process.wait(30), 0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    SYSTEM_PYTHON = sys.argv.pop(1)
    unittest.main(verbosity=2)
