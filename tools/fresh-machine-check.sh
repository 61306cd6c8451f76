#!/bin/sh
# Proves that the README's two commands work on a fresh machine: makes a
# minimal Debian bookworm system with debootstrap (cached after the first
# time), copies this source tree in and runs, inside it with chroot, first
# tools/demo-tex.sh and then CI=true tools/test-all.sh, each as the first
# command run there. A full package install over the network, so it takes
# long: run it when the install list changes, not in every CI run.
#
#   tools/fresh-machine-check.sh [WORK [STEPS]]
#       WORK: where the system is made (default /var/tmp/quillbay-fresh)
#       STEPS: "demo test" (default), or one of them alone
#
# Needs root and debootstrap. The logs are WORK/demo.log and WORK/test.log.
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/quillbay-fresh}
steps=${2:-demo test}
cache=$work/bookworm-minbase.tar
root=$work/root

[ "$(id -u)" = 0 ] || { echo "fresh-machine-check: run as root (chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null 2>&1 ||
    { echo "fresh-machine-check: debootstrap is missing (apt-get install debootstrap)" >&2; exit 1; }

# The same Debian archive as this machine's own package sources: the one
# that serves bookworm's main.
mirror=$("$source_dir/tools/debian-source.sh" bookworm | cut -d' ' -f1)
[ -n "$mirror" ] || { echo "fresh-machine-check: no Debian mirror in /etc/apt" >&2; exit 1; }

mkdir -p "$work"
if [ ! -f "$cache" ]; then
    echo "==> debootstrap --variant=minbase bookworm from $mirror (cached in $cache)"
    rm -rf "$work/base"
    debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 20 "$work/debootstrap.log"; exit 1; }
    tar -C "$work/base" -cf "$cache.part" . && mv "$cache.part" "$cache"
    rm -rf "$work/base"
fi

mounted=""
cleanup() {
    for point in $mounted; do umount -l "$point" 2>/dev/null || true; done
}
trap cleanup EXIT
mount_in() { # type-or-bind, source, target
    mkdir -p "$root$3"
    if [ "$1" = bind ]; then mount --bind "$2" "$root$3"; else mount -t "$1" "$2" "$root$3"; fi
    mounted="$root$3 $mounted"
}

echo "==> a new system in $root"
rm -rf "$root"
mkdir -p "$root"
tar -C "$root" -xf "$cache"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The tree as it is, committed or not, without build output or ignored files.
mkdir -p "$root/work/quillbay"
(cd "$source_dir" && git ls-files -co --exclude-standard -z | xargs -0 tar -cf -) |
    tar -C "$root/work/quillbay" -xf -
mount_in proc proc /proc
mount_in sysfs sysfs /sys
mount_in bind /dev /dev
mount_in devpts devpts /dev/pts

run_inside() { # log, command
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        TERM=dumb chroot "$root" /bin/sh -c "cd /work/quillbay && $2" >"$1" 2>&1
}

status=0
for step in $steps; do
    case $step in
    demo)
        echo "==> tools/demo-tex.sh (log: $work/demo.log)"
        if run_inside "$work/demo.log" "tools/demo-tex.sh"; then
            grep 'exit code' "$work/demo.log" || true
        else
            echo "demo-tex.sh failed:"; tail -n 30 "$work/demo.log"; status=1
        fi ;;
    test)
        echo "==> CI=true tools/test-all.sh (log: $work/test.log)"
        if run_inside "$work/test.log" "CI=true tools/test-all.sh"; then
            tail -n 5 "$work/test.log"
        else
            echo "test-all.sh failed:"; tail -n 40 "$work/test.log"; status=1
        fi ;;
    *) echo "fresh-machine-check: unknown step $step" >&2; exit 2 ;;
    esac
done
[ "$status" = 0 ] && echo "fresh-machine-check: $steps passed on a fresh bookworm system"
exit "$status"
