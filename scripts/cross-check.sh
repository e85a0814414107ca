#!/bin/sh
# What can be checked here of the platforms we cannot run: the scripts as POSIX sh, the
# configuration as for Windows (CMAKE_SYSTEM_NAME set; generating then fails only on this
# machine's Linux Qt, which has no Windows libraries), and the program built with clang and
# libc++. Run by hand; needs shellcheck, dash, clang and libc++-dev.
set -eu
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== the scripts as POSIX sh"
shellcheck -s sh scripts/*.sh .ci/run
for script in scripts/*.sh .ci/run; do dash -n "$script"; done

echo "== configured for Windows"
qt=$(dirname "$(find /usr/lib -path '*/cmake/Qt6/Qt6Config.cmake' | head -n 1)")
cmake -S . -B "$work/windows" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_CXX_COMPILER_WORKS=ON \
    -DQt6_DIR="$qt" -DCMAKE_PREFIX_PATH="$(dirname "$qt")" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=NEVER \
    >"$work/windows.log" 2>&1 || true
grep -q "^-- Configuring done" "$work/windows.log" || {
    cat "$work/windows.log"
    exit 1
}
grep "is off" "$work/windows.log" || true

echo "== built with clang and libc++"
cmake -S . -B "$work/libcxx" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
    -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$work/libcxx" --parallel "$(getconf _NPROCESSORS_ONLN)" >/dev/null
echo "all checked"
