#!/bin/sh
# Runs the test command, scripts/test.sh, on another Debian release: in a clean chroot of SUITE
# (trixie, sid, ...) made for the run by mmdebstrap from this machine's own mirror, with a clone
# of the commit checked out. Its output goes to standard output; its status is the suite's.
# With a COMMAND, that runs in the clone instead (bench/startup.py --suite runs the start-up
# benchmark so), after nothing but the chroot's making: it installs what it needs itself.
# The chroot, its mounts and every process started in it are gone when it ends, on every path.
# Needs root (mounts, chroot), as CI has; scripts/setup.sh chroot installs mmdebstrap.
set -eu
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || {
    echo "usage: $0 SUITE [COMMAND [ARGUMENT...]]" >&2
    exit 2
}
suite=$1
shift
[ $# -gt 0 ] || set -- scripts/test.sh
[ "$(id -u)" -eq 0 ] || {
    echo "$0: needs root, for mmdebstrap's chroot and its mounts" >&2
    exit 2
}
scripts/setup.sh chroot

# This machine's mirrors of Debian's archive and of its security updates, as apt has them
# configured; deb.debian.org where none is configured.
site() {
    apt-get indextargets --format '$(LABEL) $(SITE)' 'Created-By: Packages' 2>/dev/null |
        awk -v label="$1" '$1 == label { print $2; exit }'
}
archive=$(site Debian)
archive=${archive:-http://deb.debian.org/debian}
security=$(site Debian-Security)
security=${security:-http://deb.debian.org/debian-security}

# The chroot of the suite, from the mirrors above (its own list of arguments in a function,
# apart from the command's).
make_root() {
    set -- "deb $archive $suite main"
    case $suite in
    sid | unstable | experimental)
        # The development suite has no updates or security suites; a mirror may serve a Release
        # file older than its Valid-Until while the suite still installs, so that check is off
        # in this throwaway chroot alone.
        set -- "$@" --aptopt='Acquire::Check-Valid-Until "false"'
        ;;
    *) set -- "$@" "deb $archive $suite-updates main" "deb $security $suite-security main" ;;
    esac
    # git for the source release's test; sudo is not needed as root.
    mmdebstrap --quiet --variant=apt --include=ca-certificates,git "$suite" "$root" "$@"
}

work=$(mktemp -d "${TMPDIR:-/var/tmp}/horoscope-$suite.XXXXXX")
trap 'rm -rf --one-file-system "$work"' EXIT
trap 'exit 130' INT TERM HUP
root=$work/root

echo "Debian $suite: a clean chroot from $archive, and $* in it"
make_root
git clone --quiet --no-hardlinks "$PWD" "$root/src"

# Private mount and process namespaces: the mounts and every process the suite leaves go with
# them when the suite ends.
status=0
unshare --mount --propagation private --pid --fork sh -ec '
    root=$1
    shift
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mount -t tmpfs -o mode=0755 tmpfs "$root/run"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    exec chroot "$root" env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        sh -c "cd /src && exec \"\$@\"" sh "$@"
' sh "$root" "$@" || status=$?
echo "Debian $suite ($(cat "$root/etc/debian_version")): $* ended with $status"
exit "$status"
