#!/usr/bin/env bash
# Installs the system packages that building, running and testing horoscope need, on Debian 12 or
# Ubuntu. Installs only what is missing, so a second run returns at once.
set -euo pipefail

packages=(
    # build
    build-essential cmake qt6-base-dev
    # the window's substitute font, with Cyrillic
    fonts-liberation2
    # end-to-end tests: a private X server, a window manager, input and screenshots
    xvfb openbox xdotool x11-utils imagemagick python3
    # desktop integration: checks of the desktop entry, AppStream data and Debian package
    desktop-file-utils appstream lintian
    # memory checks and static analysis
    valgrind clang-tidy
    # accessibility over AT-SPI, and Wayland under a headless compositor
    dbus at-spi2-core python3-pyatspi qt6-wayland weston
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
