#!/bin/sh
# Configures and builds horoscope out of the source tree with one of the presets in
# CMakePresets.json: "release" (the default) in build/, "sanitize" in build-sanitize/, "packager"
# in build-packager/.
set -eu
cd "$(dirname "$0")/.."
preset=${1:-release}
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$(getconf _NPROCESSORS_ONLN)"
