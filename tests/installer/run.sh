#!/bin/sh
# The Windows release of an i686 build: builds the installer and checks the
# version information and manifest of every program in the release zip.
# Installing and removing it under 32-bit Wine is the build's CTest
# installer_wine32 (tests/installer/install_test.py).
#
#   tests/installer/run.sh <i686 build dir>
#
# With CI=true a missing makensis is a failure, not a skip.
# Exits non-zero when anything fails.
set -u
build=$1
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
status=0

if command -v makensis >/dev/null 2>&1; then
    echo "==> building the installer"
    cmake --build "$build" --target installer || exit 1
else
    echo "installer skipped: makensis not found (Debian package nsis)"
    [ "${CI:-}" = true ] && status=1
fi

echo "==> version information and manifests in the release zip"
python3 "$here/check_pe_resources.py" --version "$version" "$build/quillbay-$version-win32.zip" ||
    status=1
exit $status
