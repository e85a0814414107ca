"""A private X display for end-to-end tests: Xvfb with the openbox window manager, the program
started on it, and real input and screenshots through xdotool and ImageMagick."""
import os
import shutil
import subprocess
import tempfile
import time


def wait_for(condition, timeout=10.0, interval=0.05):
    """Polls condition until it returns something true, and returns that; None on time-out."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(interval)


class XSession:
    def __init__(self, width=1280, height=1024, window_manager=True):
        self.runtime = tempfile.mkdtemp(prefix="horoscope-e2e-")
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as displayfd:
            number = displayfd.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "WAYLAND", "XDG_SESSION"))}
        self.env.update(DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime, LC_ALL="C.UTF-8")
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(
                    "xprop", "-root", "_NET_SUPPORTING_WM_CHECK")):
                raise RuntimeError("openbox did not start")

    def close(self):
        for process in (self.wm, self.xvfb):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def run(self, *command, check=False, input=None):
        done = subprocess.run(command, env=self.env, capture_output=True, input=input, check=check)
        return done.stdout.decode("utf-8", "replace")

    def start(self, program, *args, timeout=10):
        """Starts the program and returns (process, its window's id)."""
        process = subprocess.Popen([program, *args], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        window = wait_for(lambda: self.run("xdotool", "search", "--onlyvisible", "--pid",
                                           str(process.pid)).split(), timeout)
        if not window:
            process.kill()
            raise RuntimeError("the program's window did not appear:\n" +
                               process.communicate()[0].decode())
        return process, window[0]

    def xdotool(self, *args):
        self.run("xdotool", *args, check=True)

    def client_origin(self, window):
        info = self.run("xwininfo", "-id", window)
        values = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def frame_extents(self, window):
        """(left, right, top, bottom) of the window manager's frame, or None."""
        text = self.run("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        if "=" not in text:
            return None
        return tuple(int(v) for v in text.split("=", 1)[1].split(","))

    def pixels(self, window, x, y, width, height):
        """The RGB bytes of a rectangle of the window's client area."""
        shot = subprocess.run(
            ["import", "-window", window, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
             "-depth", "8", "rgb:-"], env=self.env, capture_output=True, check=True)
        return shot.stdout
