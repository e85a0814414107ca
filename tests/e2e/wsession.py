"""A private headless Wayland compositor (weston) for end-to-end tests."""
import os
import shutil
import subprocess
import tempfile

from xsession import stop, wait_for


class WaylandSession:
    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="horoscope-wayland-")  # made private, as Wayland wants
        self.socket = "wayland-horoscope"
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "DISPLAY", "WAYLAND", "XDG_SESSION"))}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket,
                        QT_QPA_PLATFORM="wayland", LC_ALL="C.UTF-8")
        self.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.socket}",
             "--idle-time=0"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(os.path.join(self.runtime, self.socket))):
            self.close()
            raise RuntimeError("weston did not start")

    def close(self):
        stop(self.weston, 5)
        shutil.rmtree(self.runtime, ignore_errors=True)

    def start(self, program, *args):
        return subprocess.Popen([program, *args], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
