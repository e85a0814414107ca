#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: first on the Release build, then
# on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
ctest --preset release --parallel "$(nproc)"
scripts/build.sh sanitize
ctest --preset sanitize --parallel "$(nproc)"
