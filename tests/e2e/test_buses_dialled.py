#!/usr/bin/env python3
"""The buses the program greets before the toolkit starts, against the buses the toolkit dials,
as the buses themselves see them, over a table of session environments: X11, with an
accessibility launcher whose accessibility is off or on, AT_SPI_BUS_ADDRESS, the X root window's
AT_SPI_BUS property, Wayland with an X display beside it, QT_QPA_PLATFORM=xcb beside a
compositor, the ibus and fcitx5 input methods, no session bus; and under GNOME's name, where Qt
takes its GTK 3 theme and GTK brings its own accessibility bridge.

Each bus is a dbus-daemon of the test's own (no service is ever started on one), watched by a
monitor connection (BecomeMonitor) that counts the unique names the daemon hands out: every
client that says its Hello gets one, which the daemon announces as NameOwnerChanged, whether the
client stays for a moment or the whole run. The accessibility launcher is the test's own
(org.a11y.Bus on the session bus, this script with --launcher), naming an accessibility bus of
its own; the root window's property names another, AT_SPI_BUS_ADDRESS a third, ibus's address
file a fourth. Each run, of the bare Qt window and of the program alike, has a world of its own:
its display or compositor, its buses, its launcher.

What is compared, for each bus: the connections the program made to it (its greeting, which ends
before the toolkit starts, and its toolkit's own) against those of a bare Qt Widgets window
(bench/bare, the same Qt without the program's layer). A bus the bare window dials must see one
connection more from the program than from the bare window (the greeting, beside the toolkit's
own ones, which are the bare window's); a bus it never dials none from the program, but where
the row names it as greeted beyond the toolkit on this Qt release, with the reason. Counted once
the window is up and what the toolkit dials on the launcher's answer has followed (`settle`);
a bus that the toolkit would dial later still, for no event of the test's, is not seen.

Usage: test_buses_dialled.py PROGRAM BARE_WINDOW QT_VERSION [unittest options]"""
import concurrent.futures
import contextlib
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import (Closing, XSession, end, stop, switch_on_accessibility,  # noqa: E402
                      wait_for)

PROGRAM = None
BARE = None  # a bare Qt Widgets window (bench/bare/main.cpp)

# A bus that starts no service (so that only the process under test and the test itself talk on
# it) and lets its own user become a monitor, as every session bus does.
BUS_CONFIGURATION = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

LAUNCHER_INTERFACES = """<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg type="s" name="address" direction="out"/></method>
  </interface>
  <interface name="org.example.horoscope.Questions">
    <method name="Asked"><arg type="as" name="questions" direction="out"/></method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="readwrite"/>
    <property name="ScreenReaderEnabled" type="b" access="readwrite"/>
  </interface>
</node>"""


def gio():
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
    return Gio, GLib


class Served(Closing):
    """A process of the test's own and the test's connection to the bus it serves or watches,
    closed in that order: the connection first, then the process stopped."""

    process = connection = None

    def close(self):
        if self.connection is not None:
            self.connection.close_sync(None)
            self.connection = None
        if self.process is not None:
            stop(self.process, 5)
            self.process.stdout.close()
            self.process = None


class WatchedBus(Served):
    """A dbus-daemon of the test's own, in `folder`, and a monitor on it that notes each unique
    name the daemon hands out (`names`, in order) and those it has taken back (`gone`)."""

    def __init__(self, folder):
        Gio, GLib = gio()
        self.names, self.gone = [], set()
        self.lock = threading.Lock()
        os.makedirs(folder)
        configuration = os.path.join(folder, "bus.conf")
        with open(configuration, "w", encoding="utf-8") as written:
            written.write(BUS_CONFIGURATION.format(folder=folder))
        try:
            self.process = subprocess.Popen(
                ["dbus-daemon", "--nofork", "--print-address", f"--config-file={configuration}"],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            self.address = self.process.stdout.readline().strip()
            if not self.address:
                raise RuntimeError("dbus-daemon did not start")
            self.connection = Gio.DBusConnection.new_for_address_sync(
                self.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            self.own = self.connection.get_unique_name()
            self.connection.add_filter(self.noted)
            self.connection.call_sync(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
                "BecomeMonitor", GLib.Variant("(asu)", ([
                    "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged'"], 0)),
                None, Gio.DBusCallFlags.NONE, 5000, None)
        except BaseException:
            self.close()
            raise

    def noted(self, connection, message, incoming):
        if incoming and message.get_member() == "NameOwnerChanged":
            name, old, new = message.get_body().unpack()
            if name.startswith(":") and name != self.own:
                with self.lock:
                    if not old:
                        self.names.append(name)
                    else:
                        self.gone.add(name)
            return None  # taken: a monitor answers nothing
        return message

    def alive(self, since):
        """The names handed out after the first `since` that are still held."""
        with self.lock:
            return [name for name in self.names[since:] if name not in self.gone]

    def connections(self):
        """The unique names handed out so far, but the test's own."""
        with self.lock:
            return list(self.names)

class Launcher(Served):
    """The test's own accessibility launcher: org.a11y.Bus on the session bus at `session`,
    naming the bus at `bus`, accessibility on or off (org.a11y.Status's IsEnabled, as a screen
    reader switches it). `asked()` gives the questions it has been asked, in order, each with
    its asker: through the launcher itself, which answers in turn, so that a question sent
    before it is asked is among them."""

    def __init__(self, session, bus, enabled):
        Gio, _ = gio()
        self.process = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--launcher", session, bus,
             "on" if enabled else "off"], stdout=subprocess.PIPE, text=True)
        try:
            if self.process.stdout.readline().strip() != "ready":
                raise RuntimeError("the launcher did not start")
            self.connection = Gio.DBusConnection.new_for_address_sync(
                session, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        except BaseException:
            self.close()
            raise

    def asked(self):
        Gio, _ = gio()
        return self.connection.call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.example.horoscope.Questions", "Asked", None,
            None, Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]


def serve_as_launcher(session, bus, enabled):
    """The launcher's own process (Launcher)."""
    Gio, GLib = gio()
    # On as a screen reader switches it on (xsession.switch_on_accessibility).
    state = {"IsEnabled": enabled == "on", "ScreenReaderEnabled": False}
    connection = Gio.DBusConnection.new_for_address_sync(
        session, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    interfaces = Gio.DBusNodeInfo.new_for_xml(LAUNCHER_INTERFACES).interfaces

    asked = []

    def called(connection, sender, path, interface, method, parameters, invocation):
        if method == "Asked":
            invocation.return_value(GLib.Variant("(as)", (asked,)))
            return
        asked.append(f"{method} {sender}")
        invocation.return_value(GLib.Variant("(s)", (bus,)))

    def read(connection, sender, path, interface, name):
        asked.append(f"Get {name} {sender}")
        return GLib.Variant("b", state[name])

    def written(connection, sender, path, interface, name, value):
        state[name] = value.unpack()
        connection.emit_signal(None, path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                               GLib.Variant("(sa{sv}as)", (interface, {name: value}, [])))
        return True

    connection.register_object("/org/a11y/bus", interfaces[0], called, None, None)
    connection.register_object("/org/a11y/bus", interfaces[1], called, None, None)
    connection.register_object("/org/a11y/bus", interfaces[2], None, read, written)
    reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "RequestName",
                                 GLib.Variant("(su)", ("org.a11y.Bus", 4)), None,
                                 Gio.DBusCallFlags.NONE, 5000, None)
    if reply.unpack()[0] != 1:
        raise SystemExit("org.a11y.Bus is taken")
    print("ready", flush=True)
    GLib.MainLoop().run()


# The buses a case may have, by the role the session gives each.
SESSION, LAUNCHED, ROOT_PROPERTY, BY_VARIABLE, IBUS = (
    "session bus", "launcher's bus", "root window's bus", "AT_SPI_BUS_ADDRESS's bus", "ibus's bus")
ROLES = (SESSION, LAUNCHED, ROOT_PROPERTY, BY_VARIABLE, IBUS)

# Buses the program greets where the toolkit does not dial them, by the Qt releases on which it
# does not (major, minor), and why the program greets them all the same. On every other release
# the row holds the program to the toolkit: a Qt that starts to dial such a bus, or stops, fails.
ALL_RELEASES = ((6, 4), (6, 8), (6, 11))
# Qt 6.4 reads org.a11y.Status once, as the window is made; 6.8 and 6.11 read it again when a
# screen reader switches accessibility on, and dial the launcher's bus then, in the middle of the
# run: the greeting at the start is for that moment.
SWITCHED_ON_LATER = "the toolkit dials it when a screen reader switches accessibility on"
# On X11 the toolkit takes the root window's bus, dialled at once, and leaves the launcher's
# answer unused; the real launcher puts its own bus on the root window, so the two are one bus.
ROOT_WINDOW_FIRST = "the toolkit takes the root window's bus first"
# Qt 6.8 dials the session bus as its platform starts (with no window and no accessibility:
# tests/fixtures/bare_toolkit.cpp does it), 6.4 and 6.11 only for accessibility without
# AT_SPI_BUS_ADDRESS or for an input method on it.
SESSION_FOR_QT_6_8 = "Qt 6.8 dials it as its platform starts"
# GTK's accessibility bridge, which Qt's GTK 3 theme brings (GNOME, Xfce), reads the root window's
# property without a session bus (the GNOME row shows it); Qt's own bridge does not.
GTK_WITHOUT_SESSION = "GTK's accessibility bridge dials it under Qt's GTK 3 theme"
GNOME = {"XDG_CURRENT_DESKTOP": "GNOME"}

# The session environments. `display`: "x11", the X display alone; "wayland", a compositor
# (sway, headless) alone; "both", a compositor and an X display beside it, as Xwayland is.
# `buses`: the buses the case has; `launcher`: accessibility off or on where it has one, and
# `then`, "switch on": switched on once the window is up, as a screen reader does;
# `environment`: variables of its own; `beyond`: buses greeted beyond the toolkit (see above),
# each with its releases and reason.
ENVIRONMENTS = {
    "X11 with a session bus alone": dict(display="x11", buses={SESSION}),
    "X11, a launcher, accessibility off": dict(
        display="x11", buses={SESSION, LAUNCHED}, launcher="off",
        beyond={LAUNCHED: (ALL_RELEASES, SWITCHED_ON_LATER)}),
    "X11, a launcher, accessibility off, then switched on": dict(
        display="x11", buses={SESSION, LAUNCHED}, launcher="off", then="switch on",
        beyond={LAUNCHED: (((6, 4),), "Qt 6.4 reads the switch only at its start")}),
    "X11, a launcher, accessibility on": dict(display="x11", buses={SESSION, LAUNCHED},
                                              launcher="on"),
    "X11, the root window's property alone": dict(display="x11", buses={SESSION, ROOT_PROPERTY}),
    "X11, the root window's property and a launcher, accessibility on": dict(
        display="x11", buses={SESSION, LAUNCHED, ROOT_PROPERTY}, launcher="on",
        beyond={LAUNCHED: (ALL_RELEASES, ROOT_WINDOW_FIRST)}),
    "X11, AT_SPI_BUS_ADDRESS beside a launcher and the root window's property": dict(
        display="x11", buses={SESSION, LAUNCHED, ROOT_PROPERTY, BY_VARIABLE}, launcher="on",
        beyond={SESSION: (((6, 4), (6, 11)), SESSION_FOR_QT_6_8)}),
    "Wayland, accessibility on": dict(display="wayland", buses={SESSION, LAUNCHED},
                                      launcher="on"),
    "Wayland beside an X display with the root window's property, accessibility on": dict(
        display="both", buses={SESSION, LAUNCHED, ROOT_PROPERTY}, launcher="on",
        environment={"XDG_SESSION_TYPE": "wayland"}),
    "Wayland beside an X display with the property, XDG_SESSION_TYPE=x11": dict(
        display="both", buses={SESSION, LAUNCHED, ROOT_PROPERTY}, launcher="on",
        environment={"XDG_SESSION_TYPE": "x11"}),
    "QT_QPA_PLATFORM=xcb beside a compositor, the property and a launcher": dict(
        display="both", buses={SESSION, LAUNCHED, ROOT_PROPERTY}, launcher="on",
        environment={"QT_QPA_PLATFORM": "xcb"},
        beyond={LAUNCHED: (ALL_RELEASES, ROOT_WINDOW_FIRST)}),
    "X11, QT_IM_MODULE=ibus": dict(display="x11", buses={SESSION, IBUS},
                                   environment={"QT_IM_MODULE": "ibus"}),
    "Wayland, QT_IM_MODULE=ibus": dict(display="wayland", buses={SESSION, IBUS},
                                       environment={"QT_IM_MODULE": "ibus"}),
    "X11, QT_IM_MODULE=fcitx": dict(display="x11", buses={SESSION},
                                    environment={"QT_IM_MODULE": "fcitx"}),
    "X11, no session bus, the root window's property": dict(
        display="x11", buses={ROOT_PROPERTY},
        beyond={ROOT_PROPERTY: (ALL_RELEASES, GTK_WITHOUT_SESSION)}),
    "X11, no session bus, AT_SPI_BUS_ADDRESS": dict(display="x11", buses={BY_VARIABLE}),
    # Under GNOME's name Qt takes its GTK 3 theme, and GTK brings its own accessibility bridge.
    "GNOME on X11, a launcher, accessibility off": dict(
        display="x11", buses={SESSION, LAUNCHED}, launcher="off", environment=GNOME),
    "GNOME on X11, the root window's property and a launcher": dict(
        display="x11", buses={SESSION, LAUNCHED, ROOT_PROPERTY}, launcher="on",
        environment=GNOME, beyond={LAUNCHED: (ALL_RELEASES, ROOT_WINDOW_FIRST)}),
    "GNOME on Wayland beside an X display with the property and a launcher": dict(
        display="both", buses={SESSION, LAUNCHED, ROOT_PROPERTY}, launcher="on",
        environment=dict(GNOME, XDG_SESSION_TYPE="wayland")),
    "GNOME on X11, AT_SPI_BUS_ADDRESS beside a launcher and the root window's property": dict(
        display="x11", buses={SESSION, LAUNCHED, ROOT_PROPERTY, BY_VARIABLE}, launcher="on",
        environment=GNOME, beyond={SESSION: (((6, 4),), "Qt 6.4 dials it neither for its theme")}),
    "GNOME on X11, no session bus, the root window's property": dict(
        display="x11", buses={ROOT_PROPERTY}, environment=GNOME),
}
# Qt's GTK 3 theme, which the GNOME rows need; without it they are left out.
GTK_THEME = glob.glob("/usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so")
QT = None  # the Qt release the program is built with, (major, minor)


def greeted_beyond(case):
    """The buses the program greets beyond the toolkit on this Qt."""
    return {role for role, (releases, _) in case.get("beyond", {}).items() if QT in releases}


class World(contextlib.ExitStack):
    """One run's surroundings, as a case has them: its display or compositor, its buses, its
    launcher. `env` is the environment of the program it starts."""

    def __init__(self, case):
        super().__init__()
        self.then = case.get("then")
        # Whether the toolkit dials the launcher's bus once accessibility is switched on.
        self.dials_later = LAUNCHED not in greeted_beyond(case)
        try:
            self.build(case)
        except BaseException:
            self.close()
            raise

    def build(self, case):
        folder = tempfile.mkdtemp(prefix="horoscope-dialled-")
        self.callback(shutil.rmtree, folder, True)
        self.buses = {role: self.enter_context(WatchedBus(os.path.join(folder, f"bus{index}")))
                      for index, role in enumerate(case["buses"])}
        self.x = self.wayland = None
        if case["display"] in ("x11", "both"):
            self.x = self.enter_context(XSession(window_manager=False))
        if case["display"] in ("wayland", "both"):
            from wsession import SwaySession
            self.wayland = self.enter_context(SwaySession())
        env = dict(self.wayland.env if self.wayland else self.x.env)
        if self.wayland:
            del env["QT_QPA_PLATFORM"]  # as a Wayland desktop leaves it: Qt's own choice
            env["XDG_SESSION_TYPE"] = "wayland"
            if self.x:
                env["DISPLAY"] = self.x.display
        # No desktop's but the row's: it chooses Qt's platform theme, and GNOME's and Xfce's
        # (Qt's GTK 3 theme) bring GTK's own accessibility bridge.
        for name in ("DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                     "KDE_FULL_SESSION", "GTK_MODULES", "NO_AT_BRIDGE"):
            env.pop(name, None)
        env["HOME"] = folder
        env["XDG_CONFIG_HOME"] = os.path.join(folder, ".config")
        if SESSION in self.buses:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.buses[SESSION].address
        if LAUNCHED in self.buses:
            self.launcher = self.enter_context(Launcher(
                self.buses[SESSION].address, self.buses[LAUNCHED].address,
                case["launcher"] == "on"))
        if ROOT_PROPERTY in self.buses:
            self.x.run("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS",
                       self.buses[ROOT_PROPERTY].address, check=True)
        if BY_VARIABLE in self.buses:
            env["AT_SPI_BUS_ADDRESS"] = self.buses[BY_VARIABLE].address
        if IBUS in self.buses:
            # ibus's address file as ibus-daemon leaves it, naming a daemon that runs.
            address_file = os.path.join(folder, "ibus-address")
            with open(address_file, "w", encoding="utf-8") as written:
                written.write(f"IBUS_ADDRESS={self.buses[IBUS].address}\n"
                              f"IBUS_DAEMON_PID={self.buses[IBUS].process.pid}\n")
            env["IBUS_ADDRESS_FILE"] = address_file
        env.update(case.get("environment", {}))
        self.env = env
        Gio, _ = gio()
        # The test's own connections to the accessibility buses, made before any run.
        self.probes = {role: Gio.DBusConnection.new_for_address_sync(
            self.buses[role].address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            for role in (LAUNCHED, ROOT_PROPERTY, BY_VARIABLE) if role in self.buses}
        for probe in self.probes.values():
            self.callback(probe.close_sync, None)

    def window_shown(self, process):
        if self.wayland and self.env.get("QT_QPA_PLATFORM") != "xcb":
            node = self.wayland.window_of(process)
            return node and node.get("visible")
        return self.x.run("xdotool", "search", "--onlyvisible", "--pid",
                          str(process.pid)).split()

    def dialled_by(self, program):
        """How many connections each bus saw from `program`, once it has settled (`settle`)."""
        before = {role: len(bus.connections()) for role, bus in self.buses.items()}
        env = self.env
        if program == BARE and SESSION not in self.buses:
            # Where no bus is set or at its standard place, the program leaves its toolkit
            # none ("disabled:"), where libdbus would launch one for the display
            # (e2e_surroundings shows that the program does not); the bare window is given the
            # same.
            env = dict(env, DBUS_SESSION_BUS_ADDRESS="disabled:")
        process = subprocess.Popen([program], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        try:
            if not wait_for(lambda: process.poll() is None and self.window_shown(process), 20):
                raise AssertionError(f"{os.path.basename(program)} showed no window; status "
                                     f"{process.poll()}:\n" + end_and_read(process))
            self.settle(before)
            dialled = {role: len(bus.connections()) - before[role]
                       for role, bus in self.buses.items()}
            if self.then == "switch on":
                # The switch's own connection to the session bus is not counted.
                launched = len(self.buses[LAUNCHED].connections())
                switch_on_accessibility(self.env)
                if self.dials_later:
                    # The toolkit reads the switch again and dials the bus the launcher names.
                    if not wait_for(lambda: len(self.buses[LAUNCHED].connections()) > launched):
                        raise AssertionError("the launcher's bus was not dialled once "
                                             "accessibility was switched on")
                dialled[LAUNCHED] = len(self.buses[LAUNCHED].connections()) - before[LAUNCHED]
            return dialled
        finally:
            end(process)

    def settle(self, before):
        """Waits, once the window is up, for what the toolkit dials later: the accessibility bus
        that the launcher names, dialled on its answer to GetAddress. The toolkit asks it while
        it makes the window; where its lasting connection to the session bus has asked, and it
        has no accessibility bus yet, the launcher's bus must follow; where it has one, the
        toolkit's own thread answers a call there, after the launcher's answer."""
        if LAUNCHED not in self.buses:
            return
        asked = {line.split()[1] for line in self.launcher.asked() if line.startswith("GetAddress")}
        if not asked & set(self.buses[SESSION].alive(before[SESSION])):
            return
        accessibility = {role: self.buses[role].alive(before[role])
                         for role in (LAUNCHED, ROOT_PROPERTY, BY_VARIABLE) if role in self.buses}
        if not any(accessibility.values()):
            if not wait_for(lambda: self.buses[LAUNCHED].alive(before[LAUNCHED])):
                raise AssertionError("the toolkit asked for the launcher's bus and never dialled "
                                     f"it: {self.launcher.asked()}")
            return
        Gio, GLib = gio()
        for role, names in accessibility.items():
            for name in names:
                with contextlib.suppress(GLib.Error):
                    self.probes[role].call_sync(
                        name, "/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties",
                        "Get", GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")), None,
                        Gio.DBusCallFlags.NONE, 10000, None)


def end_and_read(process):
    if process.poll() is None:
        process.kill()
    return process.communicate()[0].decode(errors="replace")


def dialled(case, program):
    with World(case) as world:
        return world.dialled_by(program)


class BusesDialled(unittest.TestCase):
    def test_the_program_greets_the_buses_the_toolkit_dials(self):
        """Each environment twice, each run in a world of its own: the bare window's
        connections to each bus and the program's. Every bus the bare window dials sees one
        connection more from the program (its greeting); every other bus sees none from it but
        those the row names, greeted beyond the toolkit on this Qt (and then the bare window must
        not dial them). Four runs side by side."""
        environments = {name: case for name, case in ENVIRONMENTS.items()
                        if GTK_THEME or "XDG_CURRENT_DESKTOP" not in case.get("environment", {})}
        if len(environments) < len(ENVIRONMENTS):
            print("The GNOME rows are left out: Qt's GTK 3 theme (qt6-gtk-platformtheme) is "
                  "not installed", file=sys.stderr)
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            runs = {(name, which): pool.submit(dialled, case, program)
                    for name, case in environments.items()
                    for which, program in (("bare", BARE), ("program", PROGRAM))}
        for name, case in environments.items():
            with self.subTest(name):
                bare, program = runs[name, "bare"].result(), runs[name, "program"].result()
                print(f"{name}: bare Qt {dict(sorted(bare.items()))}, the program "
                      f"{dict(sorted(program.items()))}", file=sys.stderr)
                beyond = greeted_beyond(case)
                self.assertEqual(
                    {role: program[role] - bare[role] for role in bare},
                    {role: int(bare[role] > 0 or role in beyond) for role in bare},
                    f"the program's connections beyond the bare window's, by bus (the bare "
                    f"window's: {bare}): 1 for each bus the toolkit dials, 0 elsewhere but "
                    f"{beyond or 'nowhere'}")
                self.assertEqual({role for role in beyond if bare[role]}, set(),
                                 "greeted beyond the toolkit on this Qt, and dialled by it")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--launcher"]:
        serve_as_launcher(*sys.argv[2:5])
        sys.exit(0)
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    BARE = os.path.abspath(sys.argv.pop(1))
    QT = tuple(int(part) for part in sys.argv.pop(1).split(".")[:2])
    unittest.main(verbosity=2)
