#!/bin/sh
# The Windows release of an i686 build: builds the installer, checks the
# version information and manifest of every program in the release zip, and
# installs and removes the release under 32-bit Wine.
#
#   tests/installer/run.sh <i686 build dir>
#
# With CI=true a missing makensis or 32-bit Wine is a failure, not a skip.
# Exits non-zero when anything fails.
set -u
build=$1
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

if [ -f "$build/quillbay-$version-setup.exe" ]; then
    echo "==> install and uninstall under 32-bit Wine"
    python3 "$here/install_test.py" --setup "$build/quillbay-$version-setup.exe" --version "$version"
    case $? in
        0) ;;
        77) $in_ci && status=1 ;;
        *) status=1 ;;
    esac
fi
exit $status
