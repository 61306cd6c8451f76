#!/usr/bin/env python3
"""The Wine prefix of the Windows tests, and its wineserver.

One kind of prefix serves every Windows test: a 64-bit one (WINEARCH=win64),
in which Wine's own processes and the x86_64 build run natively and the
shipped 32-bit build runs through Wine's WoW64, as on 64-bit Windows. Under
an emulated i386 only the 32-bit programs cost the emulator's time (a
fraction of a second each with qemu 9.1 or later, most of a minute with
bookworm's 7.2).

    wine_prefix.py [--need-32] PREFIX

makes the prefix unless it is made and proven, under its lock, and prints
one line; exit code 1 when it cannot be made. The tests of a build run it
first (a CTest fixture), so a prefix that cannot work fails their run at
once instead of every case.

Nothing here waits on Wine without a bound, as under the emulator now and
then one of a session's own processes crashes and leaves the others waiting
for ever; the bounds are generous and a bound that runs out is a failure,
never taken for success.
"""
import argparse
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import time

LOADER_64 = "/usr/lib/wine/wine64"
LOADER_32 = "/usr/lib/wine/wine"
WINESERVER = "/usr/lib/wine/wineserver"
# Written into the prefix once a program of the kind named on a line has
# run there; a prefix without it is unfinished and is made again.
PROVEN_MARK = ".quillbay-proven"
# The whole set-up of a new prefix: Wine's own set-up (its 32-bit half runs
# under the emulator) and the first 32-bit program. About 5 minutes on a
# 2-core machine under a load of 10.
SETUP_SECONDS = 2400
# Proves a prefix: a Windows program that prints a word and ends. The
# 32-bit one comes from the WoW64 system folder.
PROOF_WORD = "quillbay-proof"
PROOF_PROGRAMS = {
    "64": "C:\\windows\\system32\\cmd.exe",
    "32": "C:\\windows\\syswow64\\cmd.exe",
}
# Starts a session's own processes and ends: it makes no window and so no
# desktop process either. They are 64-bit programs, started in seconds.
SESSION_STARTER = ["cmd.exe", "/c", "exit"]
SESSION_START_SECONDS = 1500
SESSION_START_ATTEMPTS = 3
SERVICE_MANAGER = "\\system32\\services.exe"
# SIGTERM: the wineserver writes its registry files and ends at once,
# whatever its clients are doing.
SAVE_AND_END = "-k15"
# A Wine process shows as its Windows program ("C:\\...\\x.exe"), as the
# loader or server, or as the emulator that runs the loader.
WINE_COMMAND = re.compile(rb"^([A-Za-z]:\\|.*/(wine|wine64|wineserver\w*|qemu-i386\S*)$)")


# The exit code of a run that cannot happen here (CTest's SKIP_RETURN_CODE).
SKIP_EXIT = 77


class PrefixFailed(Exception):
    """A prefix that cannot be made or does not run a program; the text is
    one line: what failed, after how long, and where the log is."""


def environment(env, prefix):
    """env made the environment of Wine processes of this prefix: a 64-bit
    prefix, quiet, with no window, no Mono or Gecko installer prompts while
    the prefix is made, no menu entries, and no browser registration (its
    32-bit half, under the emulator, held up the set-up for minutes)."""
    env["WINEPREFIX"] = prefix
    env["WINEARCH"] = "win64"
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml,winemenubuilder.exe,iexplore.exe="
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def loader_runs(loader):
    """Whether the Wine loader starts here (the 32-bit one needs i386 code
    to run, tools/enable-i386.sh)."""
    try:
        subprocess.run([loader, "--version"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=300)
        return True
    except (OSError, subprocess.SubprocessError):
        return False


def server(env, *args, timeout=None):
    """Runs the wineserver command; False when it did not end in time."""
    try:
        subprocess.run([WINESERVER] + list(args), env=env, timeout=timeout,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        return True
    except subprocess.TimeoutExpired:
        return False


def lock(prefix):
    """Waits until no other test, of this build or another one that shares
    the prefix, uses it; the lock lasts as long as the returned file stays
    open."""
    held = open(prefix + ".lock", "w")
    fcntl.flock(held, fcntl.LOCK_EX)
    return held


def end_session(env, wait_seconds=0):
    """Ends the prefix's wineserver with its registry saved, after giving
    it wait_seconds to end by itself."""
    if wait_seconds and server(env, "-w", timeout=wait_seconds):
        return
    server(env, SAVE_AND_END, timeout=60)
    server(env, "-w", timeout=60)
    # Some clients (winedevice) outlive their server and wait for ever.
    for pid in processes_of(env["WINEPREFIX"]):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def processes_of(prefix):
    """The Wine processes of this prefix (their environment names it), by
    id, with the command line of each."""
    wanted = b"WINEPREFIX=" + os.fsencode(prefix)
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as cmdline:
                words = cmdline.read().split(b"\0")
            if not WINE_COMMAND.match(words[0]):
                continue
            with open("/proc/%s/environ" % name, "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found[int(name)] = b" ".join(words).decode("utf-8", "replace").strip()
        except OSError:
            continue
    return found


# ------------------------------------------------------------ making it

def setup_log(prefix):
    """The log of a prefix's set-up, beside it (a prefix made again is
    removed first)."""
    return prefix + ".setup.log"


def proven(prefix):
    """The kinds of program ("64", "32") that ran in the prefix."""
    try:
        with open(os.path.join(prefix, PROVEN_MARK)) as mark:
            return set(mark.read().split())
    except OSError:
        return set()


def ensure(prefix, env, need_32):
    """Makes the prefix unless it is made, and proves that it runs a 64-bit
    program and, with need_32, a 32-bit one. The caller holds the lock.
    Raises PrefixFailed."""
    started = time.monotonic()
    kinds = proven(prefix)
    if "64" not in kinds:
        make(prefix, env, started)
        kinds = proven(prefix)
    if need_32 and "32" not in kinds:
        prove(prefix, env, "32", started)


def make(prefix, env, started):
    if os.path.exists(prefix):
        print("removing the unfinished Wine prefix %s" % prefix, flush=True)
        end_session(env)
        shutil.rmtree(prefix)
    print("creating the Wine prefix %s (log %s)" % (prefix, setup_log(prefix)), flush=True)
    with open(setup_log(prefix), "wb") as log:
        if not run_bounded([LOADER_64, "wineboot.exe", "--init"], env, log, started):
            fail(prefix, env, "wineboot --init did not end", started)
    # wineboot returns while its helpers still set the prefix up: their
    # wineserver ends once the last of them has.
    if not server(env, "-w", timeout=remaining(started)):
        fail(prefix, env, "Wine's set-up processes did not end (%s)" % running(prefix), started)
    prove(prefix, env, "64", started)


def prove(prefix, env, kind, started):
    """Runs the trivial program of this kind; marks the prefix when it
    printed its word, fails the run otherwise."""
    loader, program = LOADER_32 if kind == "32" else LOADER_64, PROOF_PROGRAMS[kind]
    with open(setup_log(prefix), "ab") as log:
        log.write(b"\n--- %s-bit proof: %s %s\n" % (kind.encode(), loader.encode(), program.encode()))
        log.flush()
        before = log.tell()
        done = run_bounded([loader, program, "/c", "echo", PROOF_WORD], env, log, started)
    end_session(env, remaining(started))
    with open(setup_log(prefix), "rb") as log:
        log.seek(before)
        output = log.read().decode("utf-8", "replace")
    if not done or PROOF_WORD not in output:
        first = next((line.strip() for line in output.splitlines() if line.strip()),
                     "no output" if done else "it did not end")
        # Made again by the next run: a half of the set-up may be missing.
        unmark(prefix)
        fail(prefix, env, "a trivial %s-bit program (%s) did not run: %s"
             % (kind, program, first), started)
    with open(os.path.join(prefix, PROVEN_MARK), "a") as mark:
        mark.write(kind + "\n")
    print("the Wine prefix %s runs %s-bit programs (%.0f s)"
          % (prefix, kind, time.monotonic() - started), flush=True)


def unmark(prefix):
    try:
        os.remove(os.path.join(prefix, PROVEN_MARK))
    except OSError:
        pass


def remaining(started):
    return max(1, SETUP_SECONDS - (time.monotonic() - started))


def run_bounded(command, env, log, started):
    """Runs a command of the set-up with its output in the log; False when
    it did not end within the set-up's bound."""
    try:
        subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=log,
                       stderr=log, timeout=remaining(started), check=False)
        return True
    except subprocess.TimeoutExpired:
        return False


def running(prefix):
    names = sorted({command.split()[0].rsplit("\\", 1)[-1].rsplit("/", 1)[-1]
                    for command in processes_of(prefix).values()})
    return "still running: " + (", ".join(names) or "only the wineserver")


def fail(prefix, env, what, started):
    end_session(env)
    raise PrefixFailed("Wine prefix %s failed after %.0f s: %s; log: %s"
                       % (prefix, time.monotonic() - started, what, setup_log(prefix)))


# ------------------------------------------------------------ a session

def start_session(env):
    """A persistent wineserver keeps the session's own processes (services,
    plugplay, winedevice, ...) from one program to the next. Asking a
    running server for it changes nothing, so one left running is ended
    first.

    The first program of a session starts those processes, and they inherit
    its output handles: a program of a test that came first would get their
    messages in its own error stream. So a program of no test starts them,
    with its output in a log beside the prefix. When the service manager
    ended on the way, the next program would start it again, with that
    program's handles, so the start is tried again."""
    end_session(env)
    server(env, "-p", timeout=60)
    log_path = env["WINEPREFIX"] + ".session.log"
    with open(log_path, "wb") as log:
        for attempt in range(SESSION_START_ATTEMPTS):
            if attempt:
                print("the Wine session's service manager ended (see %s); starting it again"
                      % log_path, flush=True)
            try:
                subprocess.run([LOADER_64] + SESSION_STARTER, env=env, stdin=subprocess.DEVNULL,
                               stdout=log, stderr=log, timeout=SESSION_START_SECONDS,
                               check=False)
            except subprocess.TimeoutExpired:
                print("the Wine session did not start within %d s; see %s"
                      % (SESSION_START_SECONDS, log_path), flush=True)
                return
            if service_manager_runs(env["WINEPREFIX"]):
                return


def service_manager_runs(prefix):
    return any(SERVICE_MANAGER in command.lower()
               for command in processes_of(prefix).values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--need-32", action="store_true",
                        help="prove that 32-bit programs run there too")
    parser.add_argument("prefix")
    options = parser.parse_args()
    prefix = os.path.abspath(options.prefix)
    missing = [loader for loader in [LOADER_64] + [LOADER_32] * options.need_32
               if not loader_runs(loader)]
    if missing:
        in_ci = os.environ.get("CI", "").lower() == "true"
        print("%s does not run here (Debian packages wine64, wine32:i386; i386 code: "
              "tools/enable-i386.sh): the Wine tests %s" % (
                  missing[0], "cannot run (CI requires them)" if in_ci else "are skipped"))
        return 1 if in_ci else SKIP_EXIT
    held = lock(prefix)
    try:
        ensure(prefix, environment(dict(os.environ), prefix), options.need_32)
    except PrefixFailed as failure:
        print(failure, flush=True)
        return 1
    finally:
        held.close()
    print("the Wine prefix %s is ready" % prefix)
    return 0


if __name__ == "__main__":
    sys.exit(main())
