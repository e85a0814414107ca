"""Private Wayland compositors for end-to-end tests: weston headless, or with a seat inside a
private X display; sway, headless, which tells what it knows of its windows; any compositor by
its command."""
import json
import os
import pwd
import shutil
import subprocess
import tempfile

from xsession import Closing, XSession, stop, wait_for


def own_environment():
    """The test's environment without what would lead a Wayland client elsewhere: a display, a
    compositor, a Qt platform, a session type or an accessibility bus."""
    return {k: v for k, v in os.environ.items()
            if not k.startswith(("QT_", "DISPLAY", "WAYLAND", "XDG_SESSION", "AT_SPI"))}


class Clients(Closing):
    """A compositor that starts programs as its Wayland clients, with the environment `env`."""

    def start(self, program, *args):
        return subprocess.Popen([program, *args], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)


class Compositor(Clients):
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
        env = dict(own_environment(), XDG_RUNTIME_DIR=self.runtime, LC_ALL="C.UTF-8")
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


class SwaySession(Clients):
    """sway, headless, which answers on its own IPC (swaymsg, sway-ipc(7)) what it knows of each
    of its windows: the app id the client gave it, whether it is shown. sway refuses to run as
    root; for a root test it runs as nobody, in a runtime folder of nobody's, whose Wayland
    socket root's clients reach all the same. Its clients get a runtime folder of their own.
    close() (or leaving a `with` block) ends it; one that does not start is ended again."""

    def __init__(self):
        self.sway = None
        self.runtime = tempfile.mkdtemp(prefix="horoscope-sway-")
        self.clients = tempfile.mkdtemp(prefix="horoscope-wayland-")
        try:
            user = {}
            if os.geteuid() == 0:
                nobody = pwd.getpwnam("nobody")
                os.chown(self.runtime, nobody.pw_uid, nobody.pw_gid)
                user = dict(user=nobody.pw_uid, group=nobody.pw_gid, extra_groups=[])
            self.ipc = os.path.join(self.runtime, "ipc.sock")
            # Drawn by pixman: a headless machine may have no GL. No configuration: sway's
            # defaults, which open a Wayland client's window on the one output.
            with open(os.path.join(self.clients, "sway.log"), "w+", encoding="utf-8") as log:
                self.sway = subprocess.Popen(
                    ["sway", "--config", "/dev/null"],
                    env={"PATH": os.environ["PATH"], "LC_ALL": "C.UTF-8", "HOME": self.runtime,
                         "XDG_RUNTIME_DIR": self.runtime, "SWAYSOCK": self.ipc,
                         "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman"},
                    stdout=log, stderr=log, **user)
                socket = wait_for(lambda: os.path.exists(self.ipc) and next(
                    (name for name in os.listdir(self.runtime)
                     if name.startswith("wayland-") and not name.endswith(".lock")), None))
                if not socket:
                    log.seek(0)
                    raise RuntimeError("sway did not start: " + log.read()[-2000:])
            self.env = dict(own_environment(), XDG_RUNTIME_DIR=self.clients, LC_ALL="C.UTF-8",
                            WAYLAND_DISPLAY=os.path.join(self.runtime, socket),
                            QT_QPA_PLATFORM="wayland")
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.sway is not None:
            stop(self.sway, 5)
            self.sway = None
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.clients, ignore_errors=True)

    def window_of(self, process):
        """What sway has of the window of `process` (a node of its tree, as sway-ipc(7) gives
        it: "app_id", "visible", ...), or None while it has none."""
        done = subprocess.run(["swaymsg", "--socket", self.ipc, "--raw", "--type", "get_tree"],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"swaymsg: {done.stderr}")
        nodes = [json.loads(done.stdout)]
        while nodes:
            node = nodes.pop()
            if node.get("pid") == process.pid:
                return node
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return None
