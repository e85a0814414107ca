#!/usr/bin/env bash
# Installs what is missing, builds, and starts horoscope.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "horoscope: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)" >&2
    exit 1
fi
exec build/ui/horoscope
