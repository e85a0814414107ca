#!/bin/sh
# Installs what is missing, builds, and starts horoscope.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh run
scripts/build.sh release
exec build/ui/horoscope
