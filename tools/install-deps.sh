#!/bin/sh
# Installs the Debian packages that one of the two README commands needs,
# only those that are missing, and makes the locales the code pages need.
# Quick and silent apart from one line when everything is there already.
#
#   tools/install-deps.sh demo    the main job (tools/demo-tex.sh)
#   tools/install-deps.sh test    all tests (tools/test-all.sh)
#
# Runs apt-get through sudo when not root. Exits non-zero, saying why, when
# it cannot install. QUILLBAY_INSTALL=no skips it all (for machines whose
# packages are managed by other means).
set -u
what=${1:-}

# Build tools: CMake with the generator it uses (make), a C++ compiler and
# the Python 3.11 the scenario runner needs.
build_packages="cmake make g++ python3"
demo_packages="$build_packages texlive-binaries texlive-base texlive-latex-base"
# Everything tools/test-all.sh builds and runs: GoogleTest and Google
# Benchmark, clang with its sanitizer and fuzzer run-time, the two mingw-w64
# compilers and the release zip, Wine for both Windows builds (the 32-bit
# one through qemu-user-static), the installer compiler, the Japanese TeX
# engines, hyperfine for the benchmarks, the locales for code pages 932
# and 1252, and for the installer's window test a virtual X display and a
# Japanese font (without one Wine draws every Japanese glyph as a box).
test_packages="$demo_packages texlive-lang-japanese latexmk clang libclang-rt-14-dev
    libgtest-dev libbenchmark-dev mingw-w64 g++-mingw-w64-x86-64-posix
    g++-mingw-w64-i686-posix zip wine wine64 wine32:i386 qemu-user-static nsis
    hyperfine locales xvfb fonts-ipafont-gothic"
locales_needed=""
# Wine's 32-bit loader runs under qemu-user when the kernel cannot run i386
# code. Bookworm's qemu 7.2 spends 55 to 60 s of CPU on every 32-bit
# program start (its bookkeeping of the address space Wine reserves); from
# 9.1 on a start takes a fraction of a second. Bookworm has the newer one in
# Debian's bookworm-backports, which the test set-up then adds, from the
# archive that serves bookworm's main here (tools/debian-source.sh): the
# mirror or proxy this machine is set up with.
emulator=qemu-user-static
emulator_least=1:9.1
emulator_suite=""

case $what in
demo) packages=$demo_packages ;;
test) packages=$test_packages; locales_needed="ja_JP.UTF-8 en_US.UTF-8" ;;
*) echo "usage: tools/install-deps.sh demo|test" >&2; exit 2 ;;
esac
[ "${QUILLBAY_INSTALL:-}" = no ] && exit 0

say() { echo "install-deps: $*"; }
die() { echo "install-deps: $*" >&2; exit 1; }

command -v dpkg-query >/dev/null 2>&1 || die "not a Debian system (no dpkg-query): install by hand: $packages"

# The packages of the list that dpkg knows as installed, one dpkg-query for
# all of them, named as the list names them: a foreign one keeps its
# architecture ("wine32:i386"), a native one loses the ":amd64" that
# multi-arch packages print.
installed_list() {
    native=$(dpkg --print-architecture)
    # shellcheck disable=SC2086
    dpkg-query -W -f='${binary:Package} ${db:Status-Abbrev}\n' $packages 2>/dev/null |
        awk -v native=":$native" '$2 == "ii" { sub(native "$", "", $1); print $1 }'
}
# A locale's name as `locale -a` lists it: ja_JP.UTF-8 shows as ja_JP.utf8.
has_locale() {
    want=$(echo "$1" | sed 's/UTF-8$/utf8/' | tr 'A-Z' 'a-z')
    locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "$want"
}

if [ "$what" = test ] && [ "$(. /etc/os-release 2>/dev/null; echo "${VERSION_CODENAME:-}")" = bookworm ]; then
    version=$(dpkg-query -W -f='${Version}' "$emulator" 2>/dev/null)
    dpkg --compare-versions "${version:-0}" lt "$emulator_least" && emulator_suite=bookworm-backports
fi
have=$(installed_list)
missing=""
for package in $packages; do
    # The emulator from the other suite is installed on its own, below.
    [ -n "$emulator_suite" ] && [ "$package" = "$emulator" ] && continue
    echo "$have" | grep -qxF "$package" || missing="$missing $package"
done
missing_locales=""
for locale in $locales_needed; do
    has_locale "$locale" || missing_locales="$missing_locales $locale"
done
if [ -z "$missing" ] && [ -z "$missing_locales" ] && [ -z "$emulator_suite" ]; then
    say "every package for '$what' is installed"
    exit 0
fi

sudo=""
if [ "$(id -u)" != 0 ]; then
    command -v sudo >/dev/null 2>&1 ||
        die "not root and no sudo: as root, run: apt-get install$missing"
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive

if [ -n "$emulator_suite" ]; then
    if ! grep -rqs "$emulator_suite" /etc/apt/sources.list /etc/apt/sources.list.d/; then
        archive=$("$(dirname "$0")/debian-source.sh" bookworm) ||
            die "no apt source serves bookworm's main: add $emulator_suite of your Debian archive by hand"
        # shellcheck disable=SC2086
        set -- $archive
        say "adding $emulator_suite of $1 to apt's sources (for a $emulator that starts 32-bit programs in a fraction of a second)"
        {
            printf '%s\n' "Types: deb" "URIs: $1" "Suites: $emulator_suite" "Components: main"
            [ "$2" = - ] || printf 'Signed-By: %s\n' "$2"
        } | $sudo tee /etc/apt/sources.list.d/$emulator_suite.sources >/dev/null ||
            die "cannot add /etc/apt/sources.list.d/$emulator_suite.sources"
    fi
fi
if [ -n "$missing" ]; then
    case $missing in
    *:i386*)
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            say "adding the i386 architecture (for Wine's 32-bit loader)"
            $sudo dpkg --add-architecture i386 || die "dpkg --add-architecture i386 failed"
        fi ;;
    esac
    say "installing:$missing"
    $sudo apt-get update -q || die "apt-get update failed"
    # shellcheck disable=SC2086
    $sudo apt-get install -y -q --no-install-recommends $missing ||
        die "apt-get install failed for:$missing"
fi

if [ -n "$emulator_suite" ]; then
    say "installing $emulator from $emulator_suite"
    [ -n "$missing" ] || $sudo apt-get update -q || die "apt-get update failed"
    $sudo apt-get install -y -q --no-install-recommends -t "$emulator_suite" "$emulator" ||
        die "apt-get install -t $emulator_suite $emulator failed"
fi

for locale in $missing_locales; do
    has_locale "$locale" && continue
    say "making the locale $locale"
    if grep -q "^# *$locale UTF-8" /etc/locale.gen 2>/dev/null; then
        $sudo sed -i "s/^# *$locale UTF-8/$locale UTF-8/" /etc/locale.gen
    elif ! grep -q "^$locale UTF-8" /etc/locale.gen 2>/dev/null; then
        echo "$locale UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    fi || die "cannot edit /etc/locale.gen"
done
if [ -n "$missing_locales" ]; then
    $sudo locale-gen >/dev/null || die "locale-gen failed"
    for locale in $missing_locales; do
        has_locale "$locale" || die "the locale $locale is still missing after locale-gen"
    done
fi
say "done"
