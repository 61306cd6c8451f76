#!/bin/sh
# Lets this machine run i386 (32-bit x86) Linux programs, which Wine's 32-bit
# loader is: when the kernel cannot execute them itself, registers Debian's
# qemu-i386-static with binfmt_misc for the i386 ELF header. Does nothing when
# i386 code already runs without it, and says what it did either way. Needs
# root for the registration; exits non-zero when i386 code still cannot run.
#
#   tools/enable-i386.sh [PROGRAM]   PROGRAM: an i386 program to try
#                                    (default /usr/lib/wine/wine)
set -u
probe=${1:-/usr/lib/wine/wine}
emulator=/usr/bin/qemu-i386-static
binfmt=/proc/sys/fs/binfmt_misc

runs() { "$probe" --version >/dev/null 2>&1; }
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo

if [ ! -x "$probe" ]; then
    echo "enable-i386: $probe is missing (Debian package wine32:i386)" >&2
    exit 1
fi
# The registration below holds the emulator file it was made with (flag F),
# so an emulator upgraded since (a minute per 32-bit program start in qemu
# 7.2, a fraction of a second from 9.1 on) takes effect only when registered
# again. Which file a registration holds is written to a stamp in /run
# (gone with the registration at a reboot); a registration of our emulator
# with no stamp, or with another file's, is made anew. Only then: while it
# is renewed, no i386 program can start.
entry=$binfmt/qemu-i386
stamp=/run/quillbay-i386.registered
emulator_file() { stat -L -c '%d:%i:%Y' "$emulator" 2>/dev/null; }
if [ -e "$entry" ] && [ -x "$emulator" ] &&
    [ "$(readlink -f "$(sed -n 's/^interpreter //p' "$entry")")" = "$(readlink -f "$emulator")" ] &&
    [ "$(cat "$stamp" 2>/dev/null)" != "$(emulator_file)" ] &&
    { [ -z "$sudo" ] || sudo -n true 2>/dev/null; }; then
    echo -1 | $sudo tee "$entry" >/dev/null ||
        { echo "enable-i386: cannot remove the registration $entry to renew it" >&2; exit 1; }
fi
if runs; then
    echo "enable-i386: i386 code runs here already; nothing registered"
    exit 0
fi
if [ ! -x "$emulator" ]; then
    echo "enable-i386: $emulator is missing (Debian package qemu-user-static)" >&2
    exit 1
fi
if [ ! -e "$binfmt/register" ]; then
    $sudo mount -t binfmt_misc binfmt_misc "$binfmt" ||
        { echo "enable-i386: cannot mount binfmt_misc at $binfmt" >&2; exit 1; }
    echo "enable-i386: mounted binfmt_misc at $binfmt"
fi
if [ -e "$binfmt/qemu-i386" ]; then
    echo "enable-i386: $binfmt/qemu-i386 is registered but i386 code does not run:" >&2
    cat "$binfmt/qemu-i386" >&2
    exit 1
fi
# The ELF header of an i386 executable or shared object (class 32-bit, little
# endian, machine 3); F opens the emulator now, so that it works in any mount
# namespace or chroot later.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf ':qemu-i386:M::%s:%s:%s:F\n' "$magic" "$mask" "$emulator" |
    $sudo tee "$binfmt/register" >/dev/null ||
    { echo "enable-i386: registering $emulator with binfmt_misc failed" >&2; exit 1; }
emulator_file | $sudo tee "$stamp" >/dev/null 2>&1 || true
echo "enable-i386: registered $emulator ($("$emulator" --version | head -n 1)) with binfmt_misc for i386 ELF programs"
if ! runs; then
    echo "enable-i386: i386 code still does not run after the registration" >&2
    exit 1
fi
