#!/usr/bin/env python3
"""A release as a distribution takes it. SourceRelease: the source release (the dist target of a
build configured from a git checkout) holds the files of the commit checked out, under one
folder, with neutral owners, the commit's time and git's order of names, the same bytes from two
clones; unpacked, it configures and builds as Debian's debhelper does (no presets, build type
None, dpkg-buildflags' flags) and passes the tests that need no desktop. ReproducibleDebianPackage:
scripts/package.sh gives the same Debian package in the build folder that the release preset's
build made (as scripts/run.sh leaves it) as from scratch in another folder under another umask
with the clock 400 days ahead. Presets: the packager preset builds with the environment's flags
alone; our release preset has the lint tests.

Usage: test_release.py SOURCE_DIR BUILD_DIR [unittest options and test classes]"""
import hashlib
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ of ours in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_package import cache  # noqa: E402

SOURCE = None
BUILD = None
# The processors this test's builds use at once; CTest counts the test as that many (one).
JOBS = 1


def run(command, timeout=600, umask=None, **options):
    """Runs a command to its end, or ends it and every process it started after `timeout`
    seconds; returns (status, output)."""
    def prepare():
        os.setsid()  # every process of the command can be ended together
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


def git(*arguments, folder=None):
    return subprocess.run(["git", "-C", folder or SOURCE, *arguments], capture_output=True,
                          check=True).stdout.decode()


def without(*names):
    """The environment without the named variables."""
    return {k: v for k, v in os.environ.items() if k not in names}


def registered_tests(build):
    status, output = run(["ctest", "--test-dir", build, "-N"])
    assert status == 0, output
    return {line.split(":", 1)[1].strip() for line in output.splitlines()
            if line.strip().startswith("Test") and "#" in line}


def not_the_release_preset(build):
    """How the build folder's cache differs from the release preset's variables (with those it
    inherits); empty where the folder is the release preset's build."""
    with open(os.path.join(SOURCE, "CMakePresets.json"), encoding="utf-8") as text:
        presets = {p["name"]: p for p in json.load(text)["configurePresets"]}
    wanted, preset = {}, presets["release"]
    while preset:
        wanted = {**preset.get("cacheVariables", {}), **wanted}
        preset = presets.get(preset.get("inherits"))
    found = {}
    for name in wanted:
        try:
            found[name] = cache(build, name)
        except KeyError:
            found[name] = None
    return [f"{name}={found[name]}, not {value}" for name, value in wanted.items()
            if found[name] != value]


def git_checkout():
    return shutil.which("git") and subprocess.run(
        ["git", "-C", SOURCE, "rev-parse", "--show-toplevel"], capture_output=True,
        text=True).stdout.strip() == SOURCE


def make_release(root, umask):
    """The source release as the README makes it, in a clone of the source's commit of its own
    under `root`, configured plainly: its bytes."""
    checkout, build = os.path.join(root, "horoscope"), os.path.join(root, "build")
    commit = git("rev-parse", "HEAD").strip()
    for command in (["git", "clone", "--quiet", "--no-checkout", SOURCE, checkout],
                    ["git", "-C", checkout, "checkout", "--quiet", commit],
                    ["cmake", "-S", checkout, "-B", build, "-DBUILD_TESTING=OFF"],
                    ["cmake", "--build", build, "--target", "dist"]):
        status, output = run(command, umask=umask)
        assert status == 0, output
    [name] = [f for f in os.listdir(build) if f.endswith(".tar.xz")]
    with open(os.path.join(build, name), "rb") as release:
        return release.read()


class SourceRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not git_checkout():
            raise unittest.SkipTest("the source release is made from a git checkout, which "
                                    f"{SOURCE} is not (an unpacked release?)")
        cls.root = tempfile.mkdtemp(prefix="horoscope-release-")
        # Two clones, under umasks 022 and 002: other times, modes and inodes for the same files.
        cls.release = make_release(os.path.join(cls.root, "one"), 0o022)
        cls.again = make_release(os.path.join(cls.root, "two"), 0o002)
        cls.top = "horoscope-" + cache(BUILD, "CMAKE_PROJECT_VERSION")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def test_holds_the_commits_files_alone_reproducibly(self):
        with tarfile.open(fileobj=io.BytesIO(self.release)) as tar:
            members = tar.getmembers()
        names = [m.name for m in members]
        self.assertEqual({n.split("/", 1)[0] for n in names}, {self.top})
        self.assertEqual(names, sorted(names))
        # The tracked files of the commit, with their executable bits; no new file, nothing
        # that a build or a test left in the tree.
        tracked = {}
        for line in git("ls-tree", "-r", "-z", "HEAD").split("\0"):
            if line:
                mode, _, _, name = line.split(None, 3)
                tracked[name] = 0o755 if mode == "100755" else 0o644
        self.assertEqual({m.name.split("/", 1)[1]: m.mode for m in members if m.isfile()},
                         tracked)
        commit_time = int(git("log", "-1", "--format=%ct", "HEAD"))
        self.assertEqual({(m.mtime, m.uid, m.gid, m.uname, m.gname) for m in members},
                         {(commit_time, 0, 0, "root", "root")})
        self.assertEqual(hashlib.sha256(self.again).hexdigest(),
                         hashlib.sha256(self.release).hexdigest())

    def test_what_cpack_leaves_is_ignored(self):
        # cpack run from the top of the tree leaves its folder and packages there.
        for name in ("_CPack_Packages/", f"{self.top}.tar.xz", "horoscope_1.0.0_amd64.deb"):
            status = subprocess.run(["git", "-C", SOURCE, "check-ignore", "-q", name]).returncode
            self.assertEqual(status, 0, f"git does not ignore {name}")

    def test_unpacked_builds_and_passes_its_tests(self):
        root = tempfile.mkdtemp(prefix="horoscope-unpacked-")
        self.addCleanup(shutil.rmtree, root)
        with tarfile.open(fileobj=io.BytesIO(self.release)) as tar:
            tar.extractall(root)
        source, build = os.path.join(root, self.top), os.path.join(root, "build")
        # As Debian's debhelper configures it: no presets, build type None, dpkg-buildflags'
        # flags with hardening (CMake reads no CPPFLAGS, so they join CXXFLAGS), but for the
        # debug information, a quarter of each compile's time, which no test looks at.
        env = without("CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS")
        flags = {name: subprocess.run(["dpkg-buildflags", "--get", name], capture_output=True,
                                      text=True, check=True, cwd=source,
                                      env={**env, "DEB_BUILD_MAINT_OPTIONS": "hardening=+all",
                                           "DEB_CXXFLAGS_MAINT_STRIP": "-g"}).stdout.strip()
                 for name in ("CXXFLAGS", "CPPFLAGS", "LDFLAGS")}
        env.update(CXXFLAGS=f"{flags['CXXFLAGS']} {flags['CPPFLAGS']}", LDFLAGS=flags["LDFLAGS"])
        status, output = run(["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=None",
                              "-DCMAKE_INSTALL_PREFIX=/usr"], env=env)
        self.assertEqual(status, 0, output)
        registered = registered_tests(build)
        self.assertFalse({t for t in registered if t == "format" or t.startswith("clang_tidy")})
        # No source release from a tree without git, and the release preset's checks skip,
        # saying why, where the build is none of the preset's.
        self.assertNotIn("e2e_release", registered)
        self.assertIn("e2e_release_package", registered)
        status, output = run(["cmake", "--build", build, "--parallel", str(JOBS)], env=env,
                             timeout=900)
        self.assertEqual(status, 0, output[-3000:])
        # Every test but the end-to-end ones, which need a desktop's tools, tst_random_input,
        # which the sanitizer suite runs on these same sources, and the layering tests, builds of
        # one-line sources with the same include folders as the checkout's (all built here).
        status, output = run(["ctest", "--test-dir", build, "--parallel", str(JOBS),
                              "--output-on-failure", "--exclude-regex",
                              "^(e2e_.*|tst_random_input|layering_.*)$"], timeout=900)
        self.assertEqual(status, 0, output[-3000:])
        self.assertIn("100% tests passed", output)
        status, output = run(["ctest", "--test-dir", build, "--verbose", "--tests-regex",
                              "^e2e_release_package$"])
        self.assertEqual(status, 0, output[-3000:])
        self.assertEqual(output.count("the build folder is not the release preset's"), 2,
                         output[-3000:])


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
    """The package route of the README after the build route, and on another machine: in the
    build folder that the release preset's build made (the build of scripts/run.sh, made without
    SOURCE_DATE_EPOCH), and from scratch in a new folder under another umask and clock."""

    def package(self, build, umask, clock):
        command = [os.path.join(SOURCE, "scripts/package.sh"), build]
        if clock:
            command = ["faketime", "-f", clock] + command
        status, output = run(command, umask=umask, env={**without("SOURCE_DATE_EPOCH"),
                                                        "CMAKE_BUILD_PARALLEL_LEVEL": str(JOBS)})
        self.assertEqual(status, 0, output[-3000:])
        [deb] = [f for f in os.listdir(build) if f.endswith(".deb")]
        with open(os.path.join(build, deb), "rb") as package:
            return package.read()

    def test_after_the_build_as_from_scratch(self):
        differences_from_preset = not_the_release_preset(BUILD)
        if differences_from_preset:
            self.skipTest("the build folder is not the release preset's, which package.sh "
                          "would reconfigure it to: " + "; ".join(differences_from_preset))
        after_the_build = self.package(BUILD, 0o022, None)
        fresh = tempfile.mkdtemp(prefix="horoscope-deb-")
        self.addCleanup(shutil.rmtree, fresh)
        from_scratch = self.package(fresh, 0o002, "+400d")
        self.assertEqual(differences(after_the_build, from_scratch), [])
        self.assertEqual(after_the_build, from_scratch)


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
        differences_from_preset = not_the_release_preset(BUILD)
        if differences_from_preset:
            self.skipTest("the build folder is not the release preset's: "
                          + "; ".join(differences_from_preset))
        self.assertEqual(cache(BUILD, "HOROSCOPE_LINT"), "ON")
        tools = {"format": "CLANG_FORMAT", "clang_tidy_forms": "CLANG_TIDY",
                 "clang_tidy_platform": "CLANG_TIDY", "clang_tidy_ui": "CLANG_TIDY",
                 "clang_tidy_bench": "CLANG_TIDY"}
        expected = {test for test, tool in tools.items()
                    if not cache(BUILD, tool).endswith("NOTFOUND")}
        self.assertTrue(expected, "neither clang-format nor clang-tidy is found")
        self.assertLessEqual(expected, registered_tests(BUILD))


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv.pop(1))
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
