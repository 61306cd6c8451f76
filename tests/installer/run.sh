#!/bin/sh
# The Windows release of an i686 build: builds the installer and checks the
# version information and manifest of every program in the release zip;
# with --wine also installs and removes the release under 32-bit Wine.
#
#   tests/installer/run.sh <i686 build dir> [--wine]
#
# The Wine half starts a new Wine session for each of its steps, which under
# an emulated i386 takes from 10 minutes on a quiet machine to an hour on a
# busy one, so tools/test-all.sh runs it only when asked
# (QUILLBAY_INSTALLER_WINE=yes).
#
# With CI=true a missing makensis or 32-bit Wine is a failure, not a skip.
# Exits non-zero when anything fails.
set -u
build=$1
with_wine=false
[ "${2:-}" = --wine ] && with_wine=true
here=$(cd "$(dirname "$0")" && pwd)
in_ci=false
[ "${CI:-}" = true ] && in_ci=true
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
status=0

if command -v makensis >/dev/null 2>&1; then
    echo "==> building the installer"
    cmake --build "$build" --target installer || exit 1
else
    echo "installer skipped: makensis not found (Debian package nsis)"
    $in_ci && status=1
fi

echo "==> version information and manifests in the release zip"
python3 "$here/check_pe_resources.py" --version "$version" "$build/quillbay-$version-win32.zip" ||
    status=1

if $with_wine && [ -f "$build/quillbay-$version-setup.exe" ]; then
    echo "==> install and uninstall under 32-bit Wine"
    python3 "$here/install_test.py" --setup "$build/quillbay-$version-setup.exe" --version "$version"
    case $? in
        0) ;;
        77) $in_ci && status=1 ;;
        *) status=1 ;;
    esac
fi
exit $status
