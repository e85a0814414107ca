#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite: on the Release build; on a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer, which also fuzzes the form
# description reader; and builds the program as a distribution does, without tests.
set -eu
cd "$(dirname "$0")/.."
jobs=$(getconf _NPROCESSORS_ONLN)
scripts/setup.sh test
scripts/build.sh release
ctest --preset release --parallel "$jobs"
scripts/build.sh sanitize
ctest --preset sanitize --parallel "$jobs"
scripts/build.sh packager
