"""A private X display for end-to-end tests: Xvfb with the openbox window manager, the program
started on it, and real input and screenshots through xdotool, XTEST and ImageMagick."""
import contextlib
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import tempfile
import time


def end(program):
    """Ends a program started with its output piped (as the sessions start them), if it still
    runs, and closes its output."""
    if program.poll() is None:
        program.kill()
    program.wait()
    program.stdout.close()


def stop(process, timeout):
    """Asks a process to end, and ends it if it has not within `timeout` seconds."""
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_for(condition, timeout=10.0, interval=0.05):
    """Polls condition until it returns something true, and returns that; None on time-out."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(interval)


def switch_on_accessibility(env=None):
    """Switches accessibility on as a screen reader does when it starts: the accessibility bus's
    IsEnabled, on the session bus of `env` (the process's own by default). Every Orca sets that
    one; the bus's other switch, ScreenReaderEnabled, was the desktop's, and at-spi2-core 2.62
    has no such property."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                   env=env, check=True, capture_output=True)


# The keys of a standard keyboard by X key code: the letter keys by the Latin letter printed on
# them, what some of them give in the Russian layout, and keys that type no text.
LETTER_KEYS = {"C": 54, "D": 40, "H": 43, "I": 31, "J": 44, "N": 57, "R": 27, "S": 39}
RUSSIAN = {"с": LETTER_KEYS["C"], "к": LETTER_KEYS["R"], "т": LETTER_KEYS["N"],
           "р": LETTER_KEYS["H"], "о": LETTER_KEYS["J"], "в": LETTER_KEYS["D"],
           "ы": LETTER_KEYS["S"]}
ALT_L, CTRL_L, TAB, SPACE, HOME, END, DOWN = 64, 37, 23, 65, 110, 115, 116

# The window's yellow, as RGB bytes, and the place of its day line (client pixels at 96 dpi),
# with a margin around the text where nothing else is drawn.
YELLOW = bytes([255, 255, 0])
DAY_LINE = (236, 206, 360, 17)


class Keyboard:
    """Physical keys by X key code, pressed through the XTEST extension: what the active layout
    makes of them is the program's affair, as with a real keyboard."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open {display}")

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def press(self, *codes):
        """Presses the keys in turn, each held down until all are down, then lets them go in
        reverse order: (ALT_L, 54) is Alt with the C key. All reach the server in one burst."""
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XSync(self.display, 0)

    def type(self, *codes):
        """Each key pressed and let go in turn, in one burst."""
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XSync(self.display, 0)


class Closing:
    """What close() ends is ended also on leaving a `with` block."""

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


class SessionBus(Closing):
    """A private D-Bus session bus, for the programs of one test, with a runtime folder
    (XDG_RUNTIME_DIR) of its own that the services it starts inherit. The accessibility bus's
    launcher, started on the first question for org.a11y.Bus, puts its bus's socket in that
    folder; without one it takes a fixed path in the user's cache (~/.cache/at-spi/bus), and the
    launcher of a second session bus running at the same time takes that path over: the first
    session's programs then reach another session's accessibility bus, or none. A bus's services
    end with it. `env` (the process's own by default, without its displays) is the environment
    the bus and its services start in."""

    def __init__(self, env=None):
        if env is None:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.runtime = tempfile.mkdtemp(prefix="horoscope-bus-")
        self.process = None
        try:
            self.process = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--print-address"],
                env=dict(env, XDG_RUNTIME_DIR=self.runtime), stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL, text=True)
            self.address = self.process.stdout.readline().strip()
            if not self.address:
                raise RuntimeError("dbus-daemon did not start")
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.process is not None:
            stop(self.process, 5)
            self.process.stdout.close()
            self.process = None
        shutil.rmtree(self.runtime, ignore_errors=True)


class XSession(Closing):
    """Xvfb, and openbox on it unless window_manager is false; a list is the command of another
    window manager to start instead. Whatever the constructor starts is ended again if a later
    step fails; close() (or leaving a `with` block) ends the rest."""

    def __init__(self, width=1280, height=1024, window_manager=True):
        self.runtime = tempfile.mkdtemp(prefix="horoscope-e2e-")
        self.xvfb = None
        self.wm = None
        self._keyboard = None
        self._buses = []
        try:
            self._start(width, height, window_manager)
        except BaseException:
            self.close()
            raise

    def _start(self, width, height, window_manager):
        read, write = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write)
        with os.fdopen(read) as displayfd:
            number = displayfd.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "WAYLAND", "XDG_SESSION", "AT_SPI"))}
        self.env.update(DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime, LC_ALL="C.UTF-8")
        if window_manager:
            self.start_window_manager(
                ["openbox", "--sm-disable"] if window_manager is True else window_manager)

    def start_window_manager(self, command, timeout=10):
        """Starts the window manager `command` and waits until it has taken the screen, failing
        at once where it ends first; close() ends it."""
        self.wm = subprocess.Popen(command, env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def started():
            if self.wm.poll() is not None:
                raise RuntimeError(f"{command[0]} ended with status {self.wm.returncode}")
            return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(
                "xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
        if not wait_for(started, timeout):
            raise RuntimeError(f"{command[0]} did not start")

    def session_bus(self):
        """Starts a private session bus (SessionBus) for the programs started from now on, with
        this display in its environment, and returns it; close() ends it before the display."""
        bus = SessionBus(self.env)
        self._buses.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        return bus

    @property
    def keyboard(self):
        """Physical keys on this display, through a connection opened on first use."""
        if not self._keyboard:
            self._keyboard = Keyboard(self.display)
        return self._keyboard

    @contextlib.contextmanager
    def layout(self, name):
        """The keyboard layout `name` (for example "ru") while the block runs, then "us" again."""
        self.run("setxkbmap", "-display", self.display, "-layout", name, check=True)
        try:
            yield
        finally:
            self.run("setxkbmap", "-display", self.display, "-layout", "us", check=True)

    def close(self):
        if self._keyboard and self.xvfb.poll() is None:
            self._keyboard.close()
        self._keyboard = None
        while self._buses:
            self._buses.pop().close()
        for process in (self.wm, self.xvfb):
            if process is not None:
                stop(process, 5)
        self.wm = self.xvfb = None
        shutil.rmtree(self.runtime, ignore_errors=True)

    def run(self, *command, check=False, input=None):
        done = subprocess.run(command, env=self.env, capture_output=True, input=input, check=check)
        return done.stdout.decode("utf-8", "replace")

    def start(self, program, *args, timeout=10, environment=None):
        """Starts the program, with `environment`'s variables added to the session's, and returns
        (process, its window's id)."""
        process = subprocess.Popen([program, *args], env={**self.env, **(environment or {})},
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        window = wait_for(lambda: self.run("xdotool", "search", "--onlyvisible", "--pid",
                                           str(process.pid)).split(), timeout)
        if not window:
            process.kill()
            output = process.communicate()[0].decode(errors="replace")
            process.stdout.close()
            raise RuntimeError("the program's window did not appear:\n" + output)
        return process, window[0]

    def xdotool(self, *args):
        self.run("xdotool", *args, check=True)

    def click(self, x, y, *buttons):
        """Moves the pointer to (x, y) on the screen and clicks each button there in turn."""
        where = dict(line.split("=", 1) for line in
                     self.run("xdotool", "getmouselocation", "--shell").split())
        if (int(where["X"]), int(where["Y"])) != (x, y):
            # --sync waits for the pointer to move, so only when it will.
            self.xdotool("mousemove", "--sync", str(x), str(y))
        for button in buttons or ("1",):
            self.xdotool("click", button)

    def client_origin(self, window):
        info = self.run("xwininfo", "-id", window)
        values = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def viewable_windows(self):
        """The ids of the top-level windows that are mapped and so can be seen: frames, menus."""
        found = set()
        for line in self.run("xwininfo", "-root", "-children").splitlines():
            words = line.split()
            if not words or not words[0].startswith("0x"):
                continue
            info = self.run("xwininfo", "-id", words[0])
            if "Map State: IsViewable" in info:
                found.add(words[0])
        return found

    def frame_extents(self, window):
        """(left, right, top, bottom) of the window manager's frame, or None."""
        text = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        if "=" not in text:
            return None
        return tuple(int(v) for v in text.split("=", 1)[1].split(","))

    def frame(self, window):
        """The window's frame (x, y, width, height) on the screen, once the window manager has
        framed it; None before."""
        extents = self.frame_extents(window)
        if not extents:
            return None
        x, y, width, height = self.client_origin(window)
        left, right, top, bottom = extents
        return (x - left, y - top, width + left + right, height + top + bottom)

    def settled_pixels(self, window, area, different_from=None, timeout=20):
        """The pixels of `area` (x, y, width, height) of the window once they differ from
        `different_from` (when given) and two grabs a moment apart agree; None on time-out."""
        def settled():
            grab = self.pixels(window, *area)
            if grab == different_from:
                return None
            time.sleep(0.05)
            return grab if self.pixels(window, *area) == grab else None
        return wait_for(settled, timeout)

    def pixels(self, window, x, y, width, height):
        """The RGB bytes of a rectangle of the window's client area. Where the window is gone
        (the program ended), import waits for a click to choose another: the time limit fails
        the test then instead of leaving it to the suite's."""
        shot = subprocess.run(
            ["import", "-window", window, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
             "-depth", "8", "rgb:-"], env=self.env, capture_output=True, check=True, timeout=30)
        return shot.stdout
