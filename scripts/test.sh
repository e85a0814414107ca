#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite: on the Release build, where
# e2e_release also builds the source release as a distribution does and runs its tests; and on a
# clang 22 build with AddressSanitizer and UndefinedBehaviorSanitizer, which also fuzzes the form
# description reader.
set -eu
cd "$(dirname "$0")/.."
# the processors this process may use, as scripts/build.sh counts them
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
scripts/setup.sh test
scripts/build.sh release
ctest --preset release --parallel "$jobs"
scripts/build.sh sanitize
ctest --preset sanitize --parallel "$jobs"
