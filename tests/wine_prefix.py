"""A Wine prefix shared by the tests of one build, and its wineserver.

Under an emulated i386 every Wine process costs most of a minute, and now
and then one of a session's own processes (services, explorer) crashes in
the emulator and leaves the others waiting for ever. So nothing here waits
on a wineserver without a time limit: a server that does not end by itself
is told to save its registry and end.
"""
import fcntl
import os
import re
import shutil
import signal
import subprocess

# A prefix is made once the system folder has its libraries: the registry
# files come first, so an interrupted set-up leaves them.
MADE_MARK = os.path.join("drive_c", "windows", "system32", "kernel32.dll")
# How long a session may go on after its last program before it is ended.
SESSION_END_SECONDS = 300
# Starts a session's own processes and ends: it makes no window and so no
# desktop process either. Under the emulator it takes about 6 minutes, far
# more on a busy machine.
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


def wineserver():
    for path in ("/usr/lib/wine/wineserver", shutil.which("wineserver")):
        if path and os.path.exists(path):
            return path
    return "wineserver"


def environment(env, prefix, win32=False):
    """env made the environment of Wine processes of this prefix: quiet,
    with no window, no Mono or Gecko installer prompts while the prefix is
    made, and no menu entries (one process start fewer, most of a minute
    under the emulator)."""
    env["WINEPREFIX"] = prefix
    if win32:
        env["WINEARCH"] = "win32"
    env["WINEDEBUG"] = "-all"
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml,winemenubuilder.exe="
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def loader_runs(loader):
    """Whether the Wine loader starts here (a 32-bit one needs i386 code to
    run, tools/enable-i386.sh)."""
    try:
        subprocess.run([loader, "--version"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=300)
        return True
    except (OSError, subprocess.SubprocessError):
        return False


def server(env, *args, timeout=None):
    """Runs the wineserver command; False when it did not end in time."""
    try:
        subprocess.run([wineserver()] + list(args), env=env, timeout=timeout,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        return True
    except subprocess.TimeoutExpired:
        return False


def lock(prefix):
    """Waits until no other test uses the prefix; the lock lasts as long as
    the returned file stays open."""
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


def make(prefix, loader, env):
    """Makes the prefix unless it is made; True when it is there."""
    made = os.path.join(prefix, MADE_MARK)
    if os.path.exists(made):
        return True
    if os.path.exists(prefix):
        print("removing the unfinished Wine prefix %s" % prefix, flush=True)
        server(env, "-k", timeout=60)
        shutil.rmtree(prefix)
    print("creating the Wine prefix %s" % prefix, flush=True)
    try:
        subprocess.run([loader, "wineboot.exe", "--init"], env=env, timeout=3600,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    except subprocess.TimeoutExpired:
        pass
    # wineboot may return while its helpers still set the prefix up.
    end_session(env, SESSION_END_SECONDS)
    return os.path.exists(made)


def start_session(env, loader):
    """A persistent wineserver keeps the session's own processes (services,
    plugplay, winedevice, ...) from one program to the next. Asking a
    running server for it changes nothing, so one left running is ended
    first.

    The first program of a session starts those processes, and they inherit
    its output handles: a program of a test that came first would get their
    messages (under the emulator, reports of their crashes) in its own error
    stream. So a program of no test starts them, with its output in a log
    beside the prefix. When the emulator crashed the service manager on the
    way, the next program would start it again, with that program's
    handles, so the start is tried again."""
    end_session(env)
    server(env, "-p", timeout=60)
    log_path = env["WINEPREFIX"] + ".session.log"
    with open(log_path, "wb") as log:
        for attempt in range(SESSION_START_ATTEMPTS):
            if attempt:
                print("the Wine session's service manager ended (see %s); starting it again"
                      % log_path, flush=True)
            try:
                subprocess.run([loader] + SESSION_STARTER, env=env, stdin=subprocess.DEVNULL,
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
