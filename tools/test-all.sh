#!/bin/sh
# Builds and tests everything this machine can build: the native build (unit
# tests and scenarios on the posix backend), the same under AddressSanitizer
# and UndefinedBehaviorSanitizer, short runs of the fuzz targets (with clang),
# the Windows x86_64 build (the scenarios under Wine) and the Windows i686
# build (packed into the release zip and the installer, whose programs'
# version information and manifests are checked; the zip's programs then run
# every scenario and the real TeX runs under Wine's WoW64 in a 64-bit prefix
# of the i686 tree, as 64-bit Windows runs them, and the installer installs,
# runs and removes them there). First installs the Debian packages that are
# missing (tools/install-deps.sh) and lets i386 code run through
# tools/enable-i386.sh when it cannot. Exits non-zero when any build or test
# fails.
#
#   tools/test-all.sh            build trees in build/ of the source tree
#   QUILLBAY_BUILD_ROOT=/some/dir tools/test-all.sh
#
# With CI=true a missing cross compiler or Wine is a failure, not a skip.
set -u
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QUILLBAY_BUILD_ROOT:-$source_dir/build}
jobs=${QUILLBAY_JOBS:-2}
in_ci=false
[ "${CI:-}" = true ] && in_ci=true
failed=""
notes=""
started=$(date +%s)

"$source_dir/tools/install-deps.sh" test || exit 1

note() { notes="$notes$1
"; }
fail() { failed="$failed $1"; }

configure_and_build() { # name, extra cmake arguments...
    name=$1
    shift
    echo "==> building $name in $build_root/$name"
    cmake -S "$source_dir" -B "$build_root/$name" "$@" >"$build_root/$name.configure.log" 2>&1 ||
        { cat "$build_root/$name.configure.log"; return 1; }
    cmake --build "$build_root/$name" -j "$jobs"
}

mkdir -p "$build_root"

# The 32-bit release's tests are the longest part of the run, and their
# first step, the Wine prefix (a minute or more, part of it emulated), needs
# no build: it is made in the background from the start, beside the builds,
# in the i686 tree, and then the x86_64 tree's own, so that the two trees'
# Wine tests later run side by side instead of taking turns in one prefix.
# When one cannot work, its one line is shown at once, written to
# prefix_failure, and the run stops at its next step.
prefix_failure=$build_root/wineprefix.failure
rm -f "$prefix_failure"
stop_if_prefix_failed() {
    [ -s "$prefix_failure" ] || return 0
    # printf: the line holds Windows paths, whose "\c" echo would take for
    # an end of output.
    printf '==> stopping: %s\n' "$(cat "$prefix_failure")"
    exit 1
}
make_prefix() { # prefix, wine_prefix.py options...
    make_log=$1.make.log
    mkdir -p "$(dirname "$1")"
    prefix=$1
    shift
    python3 "$source_dir/tests/wine_prefix.py" "$@" "$prefix" >"$make_log" 2>&1
    case $? in 0|77) return 0 ;; esac
    # Its last line says what failed, after how long, and where the log is.
    tail -n 1 "$make_log" >"$prefix_failure"
    printf '==> the Wine tests cannot run: %s\n' "$(cat "$prefix_failure")" >&2
    return 1
}
i386=false
"$source_dir/tools/enable-i386.sh" && i386=true
wine_prefix=""
wine_prefix_64=""
prefix_background=""
if $i386 && command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1; then
    wine_prefix=$build_root/win32/wineprefix
fi
if $i386 && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
    wine_prefix_64=$build_root/win64/wineprefix
fi
if [ -n "$wine_prefix$wine_prefix_64" ]; then
    echo "==> in the background: the Wine prefixes $wine_prefix $wine_prefix_64"
    {
        if [ -n "$wine_prefix" ]; then make_prefix "$wine_prefix" --need-32 || exit; fi
        if [ -n "$wine_prefix_64" ]; then make_prefix "$wine_prefix_64"; fi
    } &
    prefix_background=$!
fi

configure_and_build native -DCMAKE_BUILD_TYPE=RelWithDebInfo || fail native-build
stop_if_prefix_failed

win64=false
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
    if configure_and_build win64 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-x86_64-w64-mingw32.cmake"; then
        win64=true
    else
        fail win64-build
    fi
else
    note "Windows x86_64 build skipped: x86_64-w64-mingw32-g++-posix not found"
    $in_ci && fail win64-toolchain
fi
stop_if_prefix_failed

# The shipped build runs under Wine's WoW64, its 32-bit code through
# qemu-i386 where the kernel cannot run it: its CTest tests (the prefix,
# made or found made, then every scenario and the real TeX runs from the
# release zip, then the installer's install, run and uninstall) go on in
# the background, beside the other trees, in the i686 tree's own prefix;
# their log is shown at the end.
win32_log=$build_root/win32-tests.log
win32_background=""
run_32bit_chain() {
    chain_started=$(date +%s)
    # Once the prefix made beside the builds is done (its lock is free):
    # a prefix that failed there is not tried again.
    [ -n "$wine_prefix" ] && flock "$wine_prefix.lock" true
    if [ -s "$prefix_failure" ]; then
        cp "$prefix_failure" "$win32_log"
        return 1
    fi
    ctest --test-dir "$build_root/win32" --output-on-failure >"$win32_log" 2>&1
    chain_status=$?
    if grep "^Wine prefix .* failed after " "$win32_log" | head -n 1 >"$prefix_failure" &&
        [ -s "$prefix_failure" ]; then
        printf '==> the 32-bit tests cannot run: %s\n' "$(cat "$prefix_failure")" >&2
    else
        rm -f "$prefix_failure"
    fi
    echo "==> the 32-bit tests took $(($(date +%s) - chain_started)) s" >>"$win32_log"
    return $chain_status
}
start_32bit_tests() {
    "$source_dir/tests/installer/run.sh" "$build_root/win32" || fail win32-installer
    if $i386; then
        echo "==> in the background: the 32-bit release under Wine's WoW64 (scenarios, TeX, installer)"
        run_32bit_chain &
        win32_background=$!
    else
        note "32-bit Wine tests skipped: i386 code cannot run here"
        $in_ci && fail win32-i386
        ctest --test-dir "$build_root/win32" --output-on-failure -E "wine32|wine_prefix" ||
            fail win32-tests
    fi
}
finish_32bit_tests() {
    [ -n "$win32_background" ] || return 0
    echo "==> waiting for the 32-bit release's tests"
    wait "$win32_background"
    status=$?
    echo "==> 32-bit release under Wine ($win32_log)"
    cat "$win32_log"
    [ "$status" = 0 ] || fail win32-tests
}

# The i686 tree's Wine tests run the x86_64 tree's fixtures, natively,
# beside the emulated programs under test.
x64_build=""
$win64 && x64_build=$build_root/win64
if command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1; then
    if configure_and_build win32 -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-i686-w64-mingw32.cmake" \
        -DQUILLBAY_X64_BUILD="$x64_build"; then
        echo "==> packing the 32-bit release"
        if cmake -DBUILD_DIR="$build_root/win32" -P "$source_dir/cmake/package_win32.cmake"; then
            start_32bit_tests
        else
            fail win32-package
        fi
    else
        fail win32-build
    fi
else
    note "Windows i686 build skipped: i686-w64-mingw32-g++-posix not found"
    $in_ci && fail win32-toolchain
fi
stop_if_prefix_failed

# The sanitizer tree runs every unit test and native scenario instrumented.
if configure_and_build native-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLBAY_SANITIZE=ON; then
    echo "==> unit tests and scenarios under ASan and UBSan"
    ctest --test-dir "$build_root/native-asan" --output-on-failure -j "$jobs" ||
        fail asan-tests
else
    fail asan-build
fi
stop_if_prefix_failed

# Short fuzz runs: every target under both code pages, a fixed number of runs.
if command -v clang++ >/dev/null 2>&1; then
    echo "==> fuzz targets, short runs"
    "$source_dir/tests/fuzz/run.sh" "${QUILLBAY_FUZZ_RUNS:-20000}" "$build_root/fuzz" || fail fuzz
else
    note "fuzz runs skipped: clang++ not found"
    $in_ci && fail fuzz-toolchain
fi
stop_if_prefix_failed

# The Wine half first, so that the native run's summary ends the output.
if $win64; then
    echo "==> scenarios of the Windows x86_64 build under Wine"
    if [ ! -x /usr/lib/wine/wine64 ]; then
        note "Wine half skipped: /usr/lib/wine/wine64 not found (the scenario tests show as skipped)"
    fi
    ctest --test-dir "$build_root/win64" --output-on-failure -j "$jobs" || fail win64-tests
    # Which code pages the Wine runs had: 932 in the Japanese locale.
    grep -h "active code page" "$build_root/win64/Testing/Temporary/LastTest.log" | sort -u
fi

finish_32bit_tests

if [ -n "$notes" ]; then
    printf '%s' "$notes"
fi
if [ -n "$failed" ]; then
    echo "failed so far:$failed"
fi

echo "==> native unit tests and scenarios"
if [ -f "$build_root/native/CTestTestfile.cmake" ]; then
    ctest --test-dir "$build_root/native" --output-on-failure -j "$jobs" || fail native-tests
fi

# The prefix's own job, when no test waited for it.
[ -n "$prefix_background" ] && wait "$prefix_background"
echo "==> test-all took $(($(date +%s) - started)) s"
[ -z "$failed" ]
