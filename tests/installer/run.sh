#!/bin/sh
# The Windows release of an i686 build: builds the installer, checks the
# version information and manifest of every program in the release zip and
# of the installer, and builds the release a second time to prove that the
# same tree gives the same bytes. Installing and removing it under 32-bit
# Wine is the build's CTest installer_wine32 (tests/installer/install_test.py).
#
#   tests/installer/run.sh <i686 build dir>
#
# With CI=true a missing makensis is a failure, not a skip.
# Exits non-zero when anything fails.
set -u
build=$1
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
programs="ravick logverdict needapps fmtmenu pathforms regpurge tavlet"
zip=$build/quillbay-$version-win32.zip
setup=$build/quillbay-$version-setup.exe
status=0

release_digests() {
    for program in $programs; do
        sha256sum "$build/bin/$program.exe"
    done
    sha256sum "$zip"
    [ -f "$setup" ] && sha256sum "$setup"
}

# Packed afresh: the packed files' date is the last commit's, which a
# release left from an earlier commit would not have.
rm -f "$zip" "$setup"
if command -v makensis >/dev/null 2>&1; then
    echo "==> building the installer"
    cmake --build "$build" --target installer || exit 1
    setup_option="--setup $setup"
else
    echo "installer skipped: makensis not found (Debian package nsis)"
    [ "${CI:-}" = true ] && status=1
    setup_option=""
    cmake -DBUILD_DIR="$build" -DNO_BUILD=ON -P "$here/../../cmake/package_win32.cmake" || exit 1
fi

echo "==> version information and manifests in the release zip and the installer"
# shellcheck disable=SC2086  # setup_option is empty or two words
python3 "$here/check_pe_resources.py" --version "$version" $setup_option "$zip" || status=1

# The second build links every program again and packs again, in a later
# second than the first, so that any time stamp would show.
echo "==> the release built a second time gives the same bytes"
first=$(release_digests)
started=$(date +%s)
while [ "$(date +%s)" = "$started" ]; do sleep 0.2; done
for program in $programs; do
    rm -f "$build/bin/$program.exe"
done
if [ -n "$setup_option" ]; then
    cmake --build "$build" --target installer >/dev/null || exit 1
else
    cmake --build "$build" >/dev/null &&
        cmake -DBUILD_DIR="$build" -DNO_BUILD=ON -P "$here/../../cmake/package_win32.cmake" >/dev/null ||
        exit 1
fi
second=$(release_digests)
if [ "$first" = "$second" ]; then
    echo "$second"
    echo "the two builds are byte-identical"
else
    echo "the two builds differ:"
    echo "$first" >"$build/release-digests.first"
    echo "$second" >"$build/release-digests.second"
    diff "$build/release-digests.first" "$build/release-digests.second"
    status=1
fi
exit $status
