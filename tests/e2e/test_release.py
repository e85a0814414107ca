#!/usr/bin/env python3
"""A release as a distribution takes it. The source package holds the tree as git tracks it,
under one folder, and the tree unpacked from it configures without our presets (the lint tests
off), builds and passes the tests that need no desktop. scripts/package.sh gives the same Debian
package byte for byte from two build folders, one under umask 022 and today's clock, the other
under umask 002 with the clock 400 days ahead. The packager preset builds with the environment's
flags alone; our release preset has the lint tests.

Usage: test_release.py SOURCE_DIR BUILD_DIR [unittest options]"""
import hashlib
import io
import os
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_package import cache  # noqa: E402

SOURCE = None
BUILD = None
# The processors this test's builds may use; CTest counts the test as that many.
JOBS = 4


def limited_processors():
    """In the child: at most JOBS of the processors this process may use, so that nproc (which
    follows the affinity) and the builds' jobs keep to them; a new session, so that every process
    of the command can be ended together."""
    allowed = sorted(os.sched_getaffinity(0))
    os.sched_setaffinity(0, allowed[:JOBS])
    os.setsid()


def run(command, timeout=600, umask=None, **options):
    """Runs a command to its end, or ends it and every process it started after `timeout`
    seconds; returns (status, output)."""
    def prepare():
        limited_processors()
        if umask is not None:
            os.umask(umask)

    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, preexec_fn=prepare, **options)
    try:
        output, _ = process.communicate(timeout=timeout)
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
    return process.returncode, output


def without(*names):
    """The environment without the named variables."""
    return {k: v for k, v in os.environ.items() if k not in names}


def registered_tests(build):
    status, output = run(["ctest", "--test-dir", build, "-N"])
    assert status == 0, output
    return {line.split(":", 1)[1].strip() for line in output.splitlines()
            if line.strip().startswith("Test") and "#" in line}


def source_files():
    """The files of the source tree that a source release holds: as git sees them in a checkout
    (tracked, and new files it does not ignore), otherwise every file outside build trees."""
    if os.path.exists(os.path.join(SOURCE, ".git")) and shutil.which("git"):
        listed = subprocess.run(
            ["git", "-C", SOURCE, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            capture_output=True, check=True).stdout.decode().split("\0")
        return {name for name in listed if os.path.isfile(os.path.join(SOURCE, name))}
    found = set()
    for folder, folders, files in os.walk(SOURCE):
        folders[:] = [f for f in folders if os.path.join(folder, f) != BUILD
                      and not (folder == SOURCE and f.startswith("build"))]
        found.update(os.path.relpath(os.path.join(folder, f), SOURCE) for f in files)
    return found


class SourcePackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="horoscope-source-")
        status, output = run(["cpack", "--config", os.path.join(BUILD, "CPackSourceConfig.cmake"),
                              "-B", cls.folder])
        assert status == 0, output
        [cls.package] = [os.path.join(cls.folder, f) for f in os.listdir(cls.folder)
                         if f.endswith(".tar.xz")]
        cls.top = "horoscope-" + cache(BUILD, "CMAKE_PROJECT_VERSION")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_holds_the_source_under_one_folder(self):
        with tarfile.open(self.package) as tar:
            names = [m.name for m in tar.getmembers()]
            files = {m.name.split("/", 1)[1]: m.mode for m in tar.getmembers() if not m.isdir()}
        self.assertEqual({n.split("/", 1)[0] for n in names}, {self.top})
        self.assertEqual(set(files), source_files())
        # Scripts stay programs: scripts/run.sh is the quick start.
        self.assertEqual(
            {name for name, mode in files.items() if mode & 0o100},
            {name for name in files if os.stat(os.path.join(SOURCE, name)).st_mode & 0o100})

    def test_unpacked_builds_and_passes_its_tests(self):
        root = tempfile.mkdtemp(prefix="horoscope-unpacked-")
        self.addCleanup(shutil.rmtree, root)
        with tarfile.open(self.package) as tar:
            tar.extractall(root)
        source, build = os.path.join(root, self.top), os.path.join(root, "build")
        # As a user or a distribution configures it: no presets, no flags of ours.
        env = without("CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS")
        status, output = run(["cmake", "-S", source, "-B", build], env=env)
        self.assertEqual(status, 0, output)
        self.assertTrue(registered_tests(build).isdisjoint({"format", "clang_tidy"}))
        status, output = run(["cmake", "--build", build, "--parallel", str(JOBS)], env=env)
        self.assertEqual(status, 0, output[-3000:])
        status, output = run(["ctest", "--test-dir", build, "--parallel", str(JOBS),
                              "--output-on-failure", "--exclude-regex", "^e2e_"], timeout=900)
        self.assertEqual(status, 0, output[-3000:])
        self.assertIn("100% tests passed", output)


def ar_members(data):
    """The members of an ar archive (a .deb): {name: (header, content)}."""
    assert data[:8] == b"!<arch>\n"
    members, offset = {}, 8
    while offset < len(data):
        header = data[offset:offset + 60]
        size = int(header[48:58])
        members[header[:16].decode().strip().rstrip("/")] = (
            header, data[offset + 60:offset + 60 + size])
        offset += 60 + size + size % 2
    return members


def tar_entries(data):
    """What tells the entries of a compressed tar apart: name, mode, time, owner, content."""
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return {m.name: (oct(m.mode), m.mtime, m.uid, m.gid,
                         hashlib.sha256(tar.extractfile(m).read()).hexdigest()
                         if m.isfile() else None) for m in tar.getmembers()}


def differences(first, second):
    """Where two .deb files differ, member by member and, inside the archives, entry by entry."""
    found = []
    one, two = ar_members(first), ar_members(second)
    for name in sorted(one.keys() | two.keys()):
        if name not in one or name not in two:
            found.append(f"{name}: only in one")
        elif one[name][0] != two[name][0]:
            found.append(f"{name}: headers {one[name][0]!r} and {two[name][0]!r}")
        elif one[name][1] != two[name][1] and ".tar" in name:
            a, b = tar_entries(one[name][1]), tar_entries(two[name][1])
            found += [f"{name} {entry}: {a.get(entry)} and {b.get(entry)}"
                      for entry in sorted(a.keys() | b.keys()) if a.get(entry) != b.get(entry)]
            found.append(f"{name}: the compressed bytes differ")
        elif one[name][1] != two[name][1]:
            found.append(f"{name}: the bytes differ")
    return found


class ReproducibleDebianPackage(unittest.TestCase):
    """The package route of the README in two build folders, as two machines would build it."""

    def package(self, umask, clock):
        build = tempfile.mkdtemp(prefix="horoscope-deb-")
        self.addCleanup(shutil.rmtree, build)
        command = [os.path.join(SOURCE, "scripts/package.sh"), build]
        if clock:
            command = ["faketime", "-f", clock] + command
        status, output = run(command, umask=umask, env=without("SOURCE_DATE_EPOCH"))
        self.assertEqual(status, 0, output[-3000:])
        [deb] = [f for f in os.listdir(build) if f.endswith(".deb")]
        with open(os.path.join(build, deb), "rb") as package:
            return package.read()

    def test_the_same_under_another_umask_and_clock(self):
        first = self.package(0o022, None)
        second = self.package(0o002, "+400d")
        self.assertEqual(differences(first, second), [])
        self.assertEqual(first, second)


class Presets(unittest.TestCase):
    def test_packager_builds_with_the_environments_flags_alone(self):
        build = tempfile.mkdtemp(prefix="horoscope-packager-")
        self.addCleanup(shutil.rmtree, build)
        env = {**without("CPPFLAGS"), "CXXFLAGS": "-O2 -DFROM_THE_ENVIRONMENT",
               "LDFLAGS": "-Wl,--hash-style=gnu"}
        status, output = run(["cmake", "-S", SOURCE, "--preset", "packager", "-B", build],
                             env=env)
        self.assertEqual(status, 0, output)
        program = os.path.join(build, "ui/CMakeFiles/horoscope.dir")
        with open(os.path.join(program, "flags.make"), encoding="utf-8") as text:
            [flags] = [line.split("=", 1)[1].split() for line in text
                       if line.startswith("CXX_FLAGS")]
        self.assertEqual(flags[:2], ["-O2", "-DFROM_THE_ENVIRONMENT"])
        # No optimisation or hardening of ours over the environment's, no warning an error.
        self.assertEqual([f for f in flags if f.startswith(("-O", "-D", "-f", "-Werror"))
                          and f != "-fPIC"], ["-O2", "-DFROM_THE_ENVIRONMENT"])
        with open(os.path.join(program, "link.txt"), encoding="utf-8") as text:
            link = text.read().split()
        self.assertIn("-Wl,--hash-style=gnu", link)
        self.assertFalse([f for f in link if "relro" in f or f == "-Wl,-z,now"], link)

    def test_ours_has_the_lint_tests(self):
        self.assertEqual(cache(BUILD, "HOROSCOPE_LINT"), "ON")
        tools = {"format": "CLANG_FORMAT", "clang_tidy": "CLANG_TIDY"}
        expected = {test for test, tool in tools.items()
                    if not cache(BUILD, tool).endswith("NOTFOUND")}
        self.assertTrue(expected, "neither clang-format nor clang-tidy is found")
        self.assertLessEqual(expected, registered_tests(BUILD))


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
