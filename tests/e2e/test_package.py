#!/usr/bin/env python3
"""The program as a desktop installs it: `cmake --install` lays out a valid desktop entry, icons
and AppStream metadata; CPack's Debian package passes lintian, and the program unpacked from it
runs. The host is left alone: the package is unpacked into a temporary folder, not installed.
With HOROSCOPE_TEST_INSTALL=1 (for a machine kept for the purpose) the package is also installed
for real with apt, as root or through sudo without a password, and purged again afterwards.

Usage: test_package.py BUILD_DIR [unittest options]"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

BUILD = None


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="horoscope-install-")
        done = run("cmake", "--install", BUILD, "--prefix", cls.prefix)
        assert done.returncode == 0, done.stdout + done.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_files(self):
        for path in ["bin/horoscope", "share/applications/horoscope.desktop",
                     "share/icons/hicolor/32x32/apps/horoscope.png",
                     "share/icons/hicolor/scalable/apps/horoscope.svg",
                     "share/man/man1/horoscope.1.gz", "share/doc/horoscope/copyright"]:
            self.assertTrue(os.path.isfile(self.path(path)), path)
        self.assertTrue(os.access(self.path("bin/horoscope"), os.X_OK))

    def test_desktop_entry(self):
        entry = self.path("share/applications/horoscope.desktop")
        done = run("desktop-file-validate", entry)
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))
        with open(entry, encoding="utf-8") as text:
            fields = dict(line.rstrip("\n").split("=", 1) for line in text if "=" in line)
        self.assertEqual(fields["Name"], "Гороскоп")
        self.assertEqual(fields["Exec"], "horoscope")
        self.assertEqual(fields["Icon"], "horoscope")
        self.assertIn("22 ноября по 23 декабря", fields["Comment"])

    def test_icons(self):
        with open(self.path("share/icons/hicolor/32x32/apps/horoscope.png"), "rb") as png:
            header = png.read(24)
        self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", header[16:24]), (32, 32))
        svg = ElementTree.parse(self.path("share/icons/hicolor/scalable/apps/horoscope.svg"))
        self.assertEqual(svg.getroot().get("viewBox"), "0 0 32 32")

    def test_appstream(self):
        folder = self.path("share/metainfo")
        [name] = os.listdir(folder)
        done = run("appstreamcli", "validate", "--no-net", os.path.join(folder, name))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        root = ElementTree.parse(os.path.join(folder, name)).getroot()
        self.assertEqual(root.findtext("name"), "Гороскоп")
        self.assertEqual(root.find("launchable").text, "horoscope.desktop")
        self.assertIsNotNone(root.find("screenshots/screenshot/image"))


def as_root(*command):
    """The command run as root: directly, or through sudo where that asks no password."""
    if os.geteuid() == 0:
        return list(command)
    return ["sudo", "-n", *command]


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="horoscope-deb-")
        done = run("cpack", "-G", "DEB", "-B", cls.folder, "--config",
                   os.path.join(BUILD, "CPackConfig.cmake"))
        assert done.returncode == 0, done.stdout + done.stderr
        [cls.deb] = [os.path.join(cls.folder, f) for f in os.listdir(cls.folder)
                     if f.endswith(".deb")]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_lintian_finds_no_error(self):
        done = run("lintian", "--tag-display-limit", "0", self.deb)
        errors = [line for line in done.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], done.stdout)

    def test_dependencies_come_from_the_binary(self):
        depends = run("dpkg-deb", "-f", self.deb, "Depends").stdout
        for library in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "libstdc++6"):
            self.assertIn(library, depends)

    def assert_runs(self, program):
        session = XSession()
        self.addCleanup(session.close)
        process, window = session.start(program, timeout=20)
        try:
            session.xdotool("windowactivate", "--sync", window)
            session.xdotool("key", "alt+c")
            self.assertEqual(process.wait(20), 0)
        finally:
            if process.poll() is None:
                process.kill()
            process.communicate()

    def test_unpacks_and_runs(self):
        root = tempfile.mkdtemp(prefix="horoscope-unpacked-")
        self.addCleanup(shutil.rmtree, root)
        done = run("dpkg-deb", "-x", self.deb, root)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for path in ("usr/bin/horoscope", "usr/share/applications/horoscope.desktop",
                     "usr/share/icons/hicolor/32x32/apps/horoscope.png",
                     "usr/share/man/man1/horoscope.1.gz", "usr/share/doc/horoscope/copyright"):
            self.assertTrue(os.path.isfile(os.path.join(root, path)), path)
        self.assert_runs(os.path.join(root, "usr/bin/horoscope"))

    @unittest.skipUnless(os.environ.get("HOROSCOPE_TEST_INSTALL") == "1",
                         "installs into the host only with HOROSCOPE_TEST_INSTALL=1")
    def test_installs_and_runs(self):
        if run(*as_root("true")).returncode != 0:
            self.skipTest("installing needs root or sudo without a password")
        if "installed" in run("dpkg-query", "-W", "-f=${Status}", "horoscope").stdout:
            self.skipTest("horoscope is installed on this machine: it is left as it is")
        done = run(*as_root("apt-get", "install", "-y", self.deb),
                   env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
        self.addCleanup(run, *as_root("dpkg", "--purge", "horoscope"))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertTrue(os.path.isfile("/usr/share/applications/horoscope.desktop"))
        self.assert_runs("/usr/bin/horoscope")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
