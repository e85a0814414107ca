#!/usr/bin/env python3
"""The program as a desktop installs it. A plain `cmake --install` lays out the program, a valid
desktop entry, icons, AppStream metadata, the manual page and the license (and, where Qt has a
Wayland side in its GUI module, the module the program loads on Wayland, in a private folder),
and nothing of Debian's; the desktop entry, the metainfo and the icons are named after the one
application id, and the running program's window carries it: on Wayland as its app id, on X11
with the class that the entry's StartupWMClass names. A plain configuration adds no hardening
flags of the project's own; CPack's Debian package, built with our presets, is hardened, passes
lintian, and the program unpacked from it runs. The host is left alone: the package is unpacked
into a temporary folder, not installed. With HOROSCOPE_TEST_INSTALL=1 (for a machine kept for the
purpose) the package is also installed for real with apt, as root or through sudo without a
password, and purged again.

Usage: test_package.py BUILD_DIR MODULE [unittest options]
(MODULE: the module's path in BUILD_DIR, or "none")"""
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wsession import SwaySession  # noqa: E402
from xsession import XSession, end, wait_for  # noqa: E402

BUILD = None
MODULE = []


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def cache(build, name):
    """A variable of the build's CMake cache."""
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as text:
        for line in text:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    raise KeyError(name)


def desktop_entry(path):
    with open(path, encoding="utf-8") as text:
        return dict(line.rstrip("\n").split("=", 1) for line in text if "=" in line)


def wm_class(session, window):
    """WM_CLASS of an X window: (instance, class)."""
    text = session.run("xprop", "-id", window, "WM_CLASS")
    return tuple(re.findall(r'"([^"]*)"', text))


class Install(unittest.TestCase):
    """`cmake --install` to /usr/local, staged under a temporary DESTDIR."""

    @classmethod
    def setUpClass(cls):
        cls.id = cache(BUILD, "HOROSCOPE_APP_ID")
        cls.root = tempfile.mkdtemp(prefix="horoscope-install-")
        cls.prefix = os.path.join(cls.root, "usr/local")
        done = run("cmake", "--install", BUILD, "--prefix", "/usr/local",
                   env={**os.environ, "DESTDIR": cls.root})
        assert done.returncode == 0, done.stdout + done.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_installs_these_files_and_nothing_else(self):
        installed = set()
        for folder, _, files in os.walk(self.root):
            installed.update(os.path.relpath(os.path.join(folder, f), self.prefix) for f in files)
        self.assertEqual(installed, {
            "bin/horoscope",
            f"share/applications/{self.id}.desktop",
            f"share/icons/hicolor/32x32/apps/{self.id}.png",
            f"share/icons/hicolor/scalable/apps/{self.id}.svg",
            f"share/metainfo/{self.id}.metainfo.xml",
            "share/man/man1/horoscope.1.gz",
            "share/qlogging-categories6/horoscope.categories",
            "share/doc/horoscope/LICENSE", *MODULE})
        self.assertTrue(os.access(self.path("bin/horoscope"), os.X_OK))

    def test_uninstalls_by_the_manifest(self):
        # The README's uninstall, on a second install of its own: every file goes.
        root = tempfile.mkdtemp(prefix="horoscope-uninstall-")
        self.addCleanup(shutil.rmtree, root)
        done = run("cmake", "--install", BUILD, "--prefix", os.path.join(root, "prefix"))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        manifest = os.path.join(BUILD, "install_manifest.txt")
        with open(manifest, encoding="utf-8") as listed:
            self.assertTrue(all(line.startswith(root) for line in listed))
        done = run("sh", "-c", "xargs -d '\\n' rm -f -- < \"$1\"", "sh", manifest)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual([files for _, _, files in os.walk(root) if files], [])

    def test_desktop_entry(self):
        entry = self.path(f"share/applications/{self.id}.desktop")
        done = run("desktop-file-validate", entry)
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))
        fields = desktop_entry(entry)
        # English for every language, Russian as its translation, for each text a menu shows
        # or searches.
        self.assertEqual((fields["Name"], fields["Name[ru]"]), ("Horoscope", "Гороскоп"))
        self.assertIn("22 November to 23 December", fields["Comment"])
        self.assertIn("22 ноября по 23 декабря", fields["Comment[ru]"])
        for key in ("GenericName", "Keywords"):
            self.assertRegex(fields[key], r"^[ -~]+$")
            self.assertRegex(fields[f"{key}[ru]"], r"^[^a-zA-Z]+$")
        self.assertEqual(fields["Exec"], "horoscope")
        self.assertEqual(fields["Icon"], self.id)

    def test_icons(self):
        with open(self.path(f"share/icons/hicolor/32x32/apps/{self.id}.png"), "rb") as png:
            header = png.read(24)
        self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", header[16:24]), (32, 32))
        svg = ElementTree.parse(self.path(f"share/icons/hicolor/scalable/apps/{self.id}.svg"))
        self.assertEqual(svg.getroot().get("viewBox"), "0 0 32 32")

    def test_appstream(self):
        metainfo = self.path(f"share/metainfo/{self.id}.metainfo.xml")
        import yaml  # the validator's report; only this test reads one

        done = run("appstreamcli", "validate", "--no-net", "--pedantic", "--format", "yaml",
                   metainfo)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        # Not even a pedantic remark. From AppStream 1.0 on a file with none gives no report at
        # all. AppStream before 1.0 does not know the <developer> block that 1.0 puts in the
        # place of <developer_name>, and says so: there, that is the one remark.
        report = yaml.safe_load(done.stdout) or {}
        issues = [(issue["tag"], issue.get("hint")) for issue in report.get("Issues", [])]
        before_1_0 = int(str(report.get("Validator", "1")).split(".")[0]) < 1
        self.assertEqual(issues, [("unknown-tag", "developer")] if before_1_0 else [],
                         done.stdout)
        root = ElementTree.parse(metainfo).getroot()
        # The name a software centre shows as the developer's.
        self.assertEqual(root.findtext("developer/name"), "The horoscope developers")
        self.assertEqual(root.findtext("id"), self.id)
        lang = "{http://www.w3.org/XML/1998/namespace}lang"
        # Each text in English, untagged, and in Russian as its translation.
        for path in ("summary", "description/p", "screenshots/screenshot/caption"):
            texts = {element.get(lang): element.text for element in root.findall(path)}
            self.assertEqual(set(texts), {None, "ru"}, path)
            self.assertRegex(texts["ru"], "[а-я]", path)
        self.assertEqual({element.get(lang): element.text for element in root.findall("name")},
                         {None: "Horoscope", "ru": "Гороскоп"})
        self.assertEqual(root.find("launchable").text, f"{self.id}.desktop")
        self.assertEqual(root.findtext("provides/binary"), "horoscope")
        self.assertIsNotNone(root.find("screenshots/screenshot/image"))

    def test_logging_categories(self):
        # What kdebugsettings lists: the category the forms layer's messages go to (the one whose
        # rules tst_forms turns them off by), with a description.
        with open(self.path("share/qlogging-categories6/horoscope.categories"),
                  encoding="utf-8") as listed:
            entries = [line.split(" ", 1) for line in listed.read().splitlines()
                       if line and not line.startswith("#")]
        self.assertEqual([name for name, _ in entries], [f"{self.id}.forms"])
        self.assertRegex(entries[0][1], "forms layer")

    def test_the_x11_window_has_the_entrys_class(self):
        entry = desktop_entry(self.path(f"share/applications/{self.id}.desktop"))
        session = XSession(window_manager=False)
        self.addCleanup(session.close)
        process, window = session.start(self.path("bin/horoscope"))
        self.addCleanup(end, process)
        # Desktops match StartupWMClass against the class, the second string of WM_CLASS.
        self.assertEqual(wm_class(session, window), ("horoscope", entry["StartupWMClass"]))

    def test_the_wayland_window_has_the_id(self):
        # The app id as the compositor has it, asked of the compositor once it shows the window.
        with SwaySession() as session:
            process = session.start(self.path("bin/horoscope"))
            try:
                window = wait_for(lambda: (node := session.window_of(process))
                                  and node["visible"] and node, 20)
            finally:
                end(process)
        self.assertTrue(window, "the window was not shown")
        self.assertEqual(window["app_id"], self.id)


class PlainConfiguration(unittest.TestCase):
    """Configured without our presets and without a distribution's flags, the build adds no
    hardening flags of its own; our presets' build has Debian's."""

    HARDENING = re.compile(r"-z,?\s*relro|-z,?\s*now|_FORTIFY_SOURCE|-fstack-protector")

    def hardening_flags(self, build):
        found = set()
        for folder, _, files in os.walk(build):
            for name in files:
                if name in ("flags.make", "link.txt", "build.ninja"):
                    with open(os.path.join(folder, name), encoding="utf-8") as text:
                        found.update(m.group(0) for m in self.HARDENING.finditer(text.read()))
        return found

    def test_adds_no_hardening_flags(self):
        build = tempfile.mkdtemp(prefix="horoscope-plain-")
        self.addCleanup(shutil.rmtree, build)
        env = {k: v for k, v in os.environ.items()
               if k not in ("CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS")}
        done = run("cmake", "-S", cache(BUILD, "horoscope_SOURCE_DIR"), "-B", build,
                   "-DBUILD_TESTING=OFF", "-G", cache(BUILD, "CMAKE_GENERATOR"), env=env)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(self.hardening_flags(build), set())

    def test_the_presets_build_is_hardened(self):
        self.assertTrue({"-z,relro", "-z,now", "_FORTIFY_SOURCE", "-fstack-protector"}
                        <= self.hardening_flags(os.path.join(BUILD, "ui")))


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

    def test_lintian_finds_no_error_warning_or_missing_hardening(self):
        done = run("lintian", "--display-info", "--tag-display-limit", "0", self.deb)
        tags = [line for line in done.stdout.splitlines()
                if line.startswith(("E:", "W:")) or line.split(" ")[2:3] in (
                    ["hardening-no-relro"], ["hardening-no-bindnow"], ["hardening-no-pie"],
                    ["hardening-no-fortify-functions"])]
        self.assertEqual(tags, [], done.stdout)

    def test_holds_the_program_desktop_files_and_debians_own(self):
        app_id = cache(BUILD, "HOROSCOPE_APP_ID")
        archive = subprocess.run(["dpkg-deb", "--fsys-tarfile", self.deb], capture_output=True,
                                 check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
            files = {os.path.normpath(m.name) for m in tar.getmembers() if not m.isdir()}
        self.assertEqual(files, {
            "usr/bin/horoscope",
            f"usr/share/applications/{app_id}.desktop",
            f"usr/share/icons/hicolor/32x32/apps/{app_id}.png",
            f"usr/share/icons/hicolor/scalable/apps/{app_id}.svg",
            f"usr/share/metainfo/{app_id}.metainfo.xml",
            "usr/share/man/man1/horoscope.1.gz",
            "usr/share/qlogging-categories6/horoscope.categories",
            "usr/share/doc/horoscope/copyright",
            "usr/share/doc/horoscope/changelog.gz", *(f"usr/{path}" for path in MODULE)})

    def test_copyright_names_the_source_and_the_license(self):
        archive = subprocess.run(["dpkg-deb", "--fsys-tarfile", self.deb], capture_output=True,
                                 check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
            text = tar.extractfile("./usr/share/doc/horoscope/copyright").read().decode()
        # DEP-5: paragraphs of fields, the first the header; a field's value follows its name.
        paragraphs = [dict(re.findall(r"^([\w-]+): *(.*)$", p, re.M)) for p in text.split("\n\n")]
        self.assertEqual(paragraphs[0]["Source"], cache(BUILD, "HOROSCOPE_HOMEPAGE"))
        self.assertEqual([p["License"] for p in paragraphs if "License" in p], ["Expat"])

    def test_dependencies_come_from_the_binary(self):
        depends = run("dpkg-deb", "-f", self.deb, "Depends").stdout
        # Qt's Wayland client from the module alone, which the program does not link.
        for library in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "libstdc++6",
                        *(["libqt6waylandclient6"] if MODULE else [])):
            self.assertIn(library, depends)

    def test_installs_here_with_what_is_installed(self):
        # What apt would do with the package on this machine, which has everything the program
        # needs: its dependencies, the window's font among them, are met, nothing else comes.
        done = run("apt-get", "install", "--simulate", "--no-install-recommends", self.deb)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual([line.split()[1] for line in done.stdout.splitlines()
                          if line.startswith("Inst ")], ["horoscope"], done.stdout)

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
        self.assertTrue(os.path.isfile(
            f"/usr/share/applications/{cache(BUILD, 'HOROSCOPE_APP_ID')}.desktop"))
        self.assert_runs("/usr/bin/horoscope")


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    # The module the program loads on Wayland, by its path in the install (the build lays it out
    # the same), or none.
    MODULE = [] if (module := sys.argv.pop(1)) == "none" else [os.path.relpath(module, BUILD)]
    unittest.main(verbosity=2)
