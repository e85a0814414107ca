#!/bin/sh
# Installs what is missing and builds the Debian package with the release preset, in build/ or in
# the folder given: the same package, byte for byte, whenever, wherever and under whatever umask
# it is built, also in a build folder that scripts/run.sh or scripts/build.sh made before. Its
# times are the date of the changelog's latest entry (SOURCE_DATE_EPOCH, as Debian's own tools set
# it, unless it is set already), which CPack gives every file and archive of the package; the
# resources built into the program carry no time at all, in every build (ui/CMakeLists.txt).
# CPack gives the archives inside the package the modes its umask leaves, hence umask 022.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
case $build in
/*) ;;
*) build=$PWD/$build ;;
esac
cd "$root"
scripts/setup.sh package
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l packaging/changelog -STimestamp)}
export SOURCE_DATE_EPOCH
umask 022
cmake --preset release -B "$build"
# What the package holds: the program and the compressed manual page and changelog (the release
# preset builds nothing more before an install). As many jobs as CMAKE_BUILD_PARALLEL_LEVEL says,
# or as processors this process may use.
cmake --build "$build" --target horoscope compressed_docs \
    --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)}"
cd "$build"
cpack -G DEB
