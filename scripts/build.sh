#!/bin/sh
# Configures and builds horoscope out of the source tree with one of the presets in
# CMakePresets.json: "release" (the default) in build/, "sanitize" in build-sanitize/, "packager"
# in build-packager/.
set -eu
cd "$(dirname "$0")/.."
preset=${1:-release}
cmake --preset "$preset"
# As many jobs as processors this process may use (nproc follows the CPU affinity, as under
# taskset or in a container), or as are online where nproc is missing.
cmake --build --preset "$preset" --parallel "$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)"
