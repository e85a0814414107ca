#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite: on the Release build, where
# e2e_release also builds the source release as a distribution does and runs its tests; and on a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer, which also fuzzes the form
# description reader. Both suites run whatever the first one gives; the last lines say how each
# ended, and the status is 0 only when both passed.
set -eu
cd "$(dirname "$0")/.."
# the processors this process may use, as scripts/build.sh counts them
jobs=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
scripts/setup.sh test

# suite PRESET: builds the preset and runs its tests; says how that went in $summary
summary=
failed=0
suite() {
    if ! scripts/build.sh "$1"; then
        summary="$summary$1: the build failed
"
        failed=1
    elif ! ctest --preset "$1" --parallel "$jobs"; then
        summary="$summary$1: some tests failed (above, under \"The following tests FAILED\")
"
        failed=1
    else
        summary="$summary$1: every test passed
"
    fi
}
suite release
suite sanitize
printf '\n%s' "$summary"
exit "$failed"
