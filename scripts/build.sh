#!/usr/bin/env bash
# Configures (once) and builds horoscope out of the source tree: the Release build in build/, or
# with "sanitize" the AddressSanitizer and UndefinedBehaviorSanitizer build in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
folder=build
[ "$preset" = release ] || folder=build-$preset
[ -f "$folder/CMakeCache.txt" ] || cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$(nproc)"
