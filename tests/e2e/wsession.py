"""Private Wayland compositors for end-to-end tests: weston headless, or with a seat inside a
private X display; any compositor by its command."""
import os
import shutil
import subprocess
import tempfile

from xsession import Closing, XSession, stop, wait_for


class Compositor(Closing):
    """The Wayland compositor `command`, started with `env`, serving the socket `socket` in
    `runtime`; `env` is replaced by the environment of its Wayland clients (no X display in it).
    One that has not made its socket within `timeout` seconds is ended again."""

    socket = "wayland-horoscope"

    def __init__(self, command, env, runtime, timeout=10):
        self.compositor = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(os.path.join(runtime, self.socket)), timeout):
            self.close()
            raise RuntimeError(f"{command[0]} did not start")
        self.env = {k: v for k, v in env.items() if k != "DISPLAY"}
        self.env.update(WAYLAND_DISPLAY=self.socket, QT_QPA_PLATFORM="wayland")

    def close(self):
        if self.compositor is not None:
            stop(self.compositor, 5)
            self.compositor = None

    def start(self, program, *args):
        return subprocess.Popen([program, *args], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)


class Weston(Compositor):
    """weston with the given backend options."""

    def __init__(self, options, env, runtime):
        super().__init__(["weston", *options, f"--socket={self.socket}", "--idle-time=0"], env,
                         runtime)


class WaylandSession(Weston):
    """weston, headless, in a private runtime folder. close() (or leaving a `with` block) ends
    it."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="horoscope-wayland-")  # made private, as Wayland wants
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "DISPLAY", "WAYLAND", "XDG_SESSION", "AT_SPI"))}
        env.update(XDG_RUNTIME_DIR=self.runtime, LC_ALL="C.UTF-8")
        self.compositor = None
        try:
            super().__init__(["--backend=headless-backend.so"], env, self.runtime)
        except BaseException:
            self.close()
            raise

    def close(self):
        super().close()
        shutil.rmtree(self.runtime, ignore_errors=True)


class SeatSession(Weston):
    """weston with a seat: its x11 backend, its output a window filling a private Xvfb display
    with no window manager, so that the keys pressed on that display (`keyboard`, `layout`) reach
    weston's keyboard and from it the Wayland client weston has activated, the last one mapped.
    `x` is the X session under the compositor, for X programs beside it. Everything started is
    ended again if a later step fails; close() (or leaving a `with` block) ends the rest."""

    def __init__(self, width=1024, height=768):
        self.x = XSession(width, height, window_manager=False)
        self.compositor = None
        try:
            # Pixman: Xvfb offers no GL that weston's renderer could use.
            super().__init__(["--backend=x11-backend.so", "--use-pixman", f"--width={width}",
                              f"--height={height}"], self.x.env, self.x.runtime)
        except BaseException:
            self.close()
            raise

    def close(self):
        super().close()
        self.x.close()

    @property
    def keyboard(self):
        return self.x.keyboard

    def layout(self, name):
        return self.x.layout(name)

    def session_bus(self):
        """A private session bus (xsession.SessionBus) for the Wayland and X programs started
        from now on; close() ends it."""
        bus = self.x.session_bus()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        return bus
