#!/bin/sh
# Installs the system packages that horoscope needs on Debian 12, 13 and unstable (the systems
# these lists have been tried on): with "run" (the default) what building and running it take,
# with "package" also what scripts/package.sh takes, with "test" all that and what the whole test
# suite takes, with "chroot" what scripts/test-in-chroot.sh takes.
# Installs only what is missing, so a second run returns at once.
set -eu

purpose=${1:-run}
case $purpose in
run | package | test | chroot) ;;
*)
    echo "usage: $0 [run|package|test|chroot]" >&2
    exit 2
    ;;
esac

# The names that differ between releases. Liberation 2, the window's font, is fonts-liberation2
# on Debian 12; from 13 on it is fonts-liberation (fonts-liberation2 is an empty package there).
# Qt's Wayland client with its private headers, which tell where the shadow around Qt's own
# window frame ends: Qt 6.4 (12) has neither the headers nor the shadow; Qt 6.8 (13) has them in
# qt6-wayland-private-dev, beside qtbase's own private headers that they include; from Qt 6.10
# on (unstable) they are qtbase's, and its Wayland client's CMake package needs libwayland-dev.
version=$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")
case $version in
12)
    liberation=fonts-liberation2
    qt_wayland=
    ;;
13)
    liberation=fonts-liberation
    qt_wayland="qt6-wayland-dev qt6-wayland-private-dev qt6-base-private-dev"
    ;;
*)
    liberation=fonts-liberation
    qt_wayland="qt6-base-private-dev libwayland-dev"
    ;;
esac

# Building and running: the compiler, CMake with Extra CMake Modules (the tests, the headers each
# library shows, the logging category), Qt, libdbus (with pkg-config) for settling the buses,
# libxcb for reading the display's name as Qt's X11 platform does, its accessibility bus and the
# frame the window manager will draw, Qt's Wayland client for the frame Qt draws itself there,
# and the window's substitute font with Cyrillic (which tst_unit1 checks too).
packages="build-essential cmake extra-cmake-modules qt6-base-dev libdbus-1-dev libxcb1-dev"
packages="$packages $qt_wayland $liberation"
if [ "$purpose" = chroot ]; then
    # a clean chroot of another Debian release, made from this machine's mirror
    packages="mmdebstrap"
elif [ "$purpose" != run ]; then
    # the Debian package: the changelog's date (dpkg-parsechangelog) and the dependencies computed
    # from the program (dpkg-shlibdeps, which CPack runs where file calls the program an ELF file)
    packages="$packages dpkg-dev file"
fi
if [ "$purpose" = test ]; then
    # end-to-end tests: a private X server, a window manager, input, layouts and screenshots
    packages="$packages xvfb openbox xdotool x11-utils x11-xkb-utils imagemagick python3"
    # a tiling window manager, which gives the window a size of its own
    packages="$packages i3-wm"
    # the stacking window managers of GNOME, KDE Plasma (with its default frame, Breeze) and
    # Xfce on X11, which keep windows on the screen and are asked for the frame before it is drawn
    packages="$packages mutter kwin-x11 kwin-style-breeze xfwm4"
    # KDE Plasma's Wayland compositor, which draws the frame of Wayland windows itself (beside
    # mutter, where Qt draws it, and weston)
    packages="$packages kwin-wayland"
    # desktop integration: checks of the desktop entry, AppStream data (the validator's report
    # read as YAML) and Debian package; a faked clock for the package built twice, which must
    # come out the same
    packages="$packages desktop-file-utils appstream python3-yaml lintian faketime"
    # every file's licence and copyright, as REUSE.toml gives them (reuse lint: REUSE.toml is
    # read from reuse 4 on, Debian 13's 5.0.2; Debian 12's 1.1.2 leaves the test out)
    packages="$packages reuse"
    # memory checks, static analysis, formatting. The second compiler: clang 22, the newest
    # that Debian 12 has (in bookworm-security; 13 and unstable have it too), which the sanitize
    # preset names (clang++-22), with its own version's sanitizer and fuzzer runtime, symbolizer
    # (in llvm-22) and clang-tidy, which from version 22 on leaves system headers unchecked,
    # nearly three times as fast here as 19 for the same findings in our code.
    llvm=22
    packages="$packages valgrind clang-$llvm clang-tidy-$llvm libclang-rt-$llvm-dev llvm-$llvm"
    packages="$packages clang-format"
    # accessibility over AT-SPI, and Wayland under a headless compositor
    packages="$packages dbus at-spi2-core python3-pyatspi qt6-wayland weston"
    # a headless Wayland compositor that tells the app id each window has, on its own IPC
    packages="$packages sway"
    # libdbus's launcher of a session bus where none is set, which the program must not use
    packages="$packages dbus-x11"
    # a screen reader whose speech goes nowhere, and desktop styles and themes, light and dark
    packages="$packages orca speech-dispatcher speech-dispatcher-espeak-ng"
    packages="$packages speech-dispatcher-audio-plugins adwaita-qt6 qt6-gtk-platformtheme"
    # the start-up benchmark's peers and probe, built with the tests, and the second family of
    # its lab's fonts beside Liberation: DejaVu, the sans serif that Debian's desktops default to
    packages="$packages libfltk1.3-dev libx11-dev libxdamage-dev fonts-dejavu-core"
    # input methods with Russian (fcitx5, ibus with m17n), and X resources for screen density
    packages="$packages fcitx5 fcitx5-frontend-qt6 ibus ibus-m17n x11-xserver-utils"
fi

missing=
for package in $packages; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

as_root=
[ "$(id -u)" -eq 0 ] || as_root=sudo
echo "Installing:$missing"
$as_root apt-get update -qq
# shellcheck disable=SC2086 # the list is split into packages on purpose
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
