#!/usr/bin/env python3
"""Installs and removes the Windows release under Wine's WoW64.

    install_test.py --setup build/win32/quillbay-0.1.0-setup.exe --version 0.1.0
                    [--prefix DIR] [--case TEXT]

The 64-bit Wine prefix, where the 32-bit programs run as on 64-bit Windows
(default: the folder wineprefix beside the setup program; the build's
scenarios use it too, one test at a time; made on first use by
tests/wine_prefix.py) is cleared of the package's registry keys, with
MacroDir unset, and given a format menu key. Then, in the Japanese locale
(code page 932) and in one Wine session:

  1. a silent install (/S /D=) into a scratch folder whose name holds
     double-byte characters, beside a file of the macro package;
  2. checks: the installed files, MacroDir and the uninstall entry;
  3. the installed tavlet.exe records an error position in dyndata.ini,
     which it finds through MacroDir;
  4. a silent uninstall through the entry's quiet-uninstall command,
     which has done its work when it returns;
  5. checks: the installed files, the uninstall entry, MacroDir and the
     format menu are gone; dyndata.ini, the macro package's file and a
     file the user put into the tools folder are still there;
  6. the rows of CASES, each from no installation: an existing macro
     directory with programs of its own, a second copy of such a program
     put there between two installations, a program held open during an
     update, during a move of the macro directory and during an
     uninstallation, a macro directory that moves, a folder name and a
     macro directory the programs could not read. Registry changes between the steps go through
     reg.exe, and values that must not have changed are read back with
     it, as user.reg shows a change only some time later.

--case runs only the rows of CASES whose names hold TEXT, without steps
1 to 5.

Under an emulated i386 each program start can cost up to a minute (qemu
7.2; 9.1 and later take a fraction of a second), and the session's own
processes (services, explorer, ...) as many at its start, so the session is
kept from the first step to the last. Its wineserver writes
the registry to the prefix's user.reg at most 30 seconds after a change,
and the checks read it there.

Exit code 0 when every check passes, 1 on any failure (each named), 77
when 32-bit Wine cannot run here (1 when the environment variable CI is
"true").
"""
import argparse
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import wine_prefix  # noqa: E402  (tests/wine_prefix.py)

WINE = "/usr/lib/wine/wine"
SKIP = 77
# A step under an emulated i386: up to a minute or two for a program (qemu
# 7.2), far more on a busy machine.
STEP_TIMEOUT = 1500
# The wineserver writes a changed registry every 30 seconds.
REGISTRY_WAIT = 90
PRODUCT_KEY = r"Software\Corve_Macro\Quillbay"
CONFIG_KEY = PRODUCT_KEY + r"\MacroConfig"
MENU_KEY = PRODUCT_KEY + r"\FormatMenu\WinTeX"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbay"
# Scratch macro directory with code page 932 characters whose second byte
# is a backslash. No blank: Wine would quote the argument /D=..., and the
# installer takes /D= only unquoted.
FOLDER = "qbtest表ソ能"
PROGRAMS = ["ravick.exe", "logverdict.exe", "needapps.exe", "fmtmenu.exe",
            "pathforms.exe", "regpurge.exe", r"tools\tavlet.exe"]
UNINSTALLER = "quillbay-uninstall.exe"
INSTALLED = PROGRAMS + ["README.en.txt", "README.ja.txt", UNINSTALLER]
BACKUP = "quillbay-backup"
# An existing macro directory, with the macro package's own copies of two
# programs, and the folder it moves to.
MACRO_FOLDER = "qbmacro表"
MOVED_FOLDER = "qbmoved能"
MACRO_PACKAGE = {
    "quillbay.mac": b"// the macro package's own file\r\n",
    "ravick.exe": b"MZ the macro package's own ravick\r\n",
    "tools/tavlet.exe": b"MZ the macro package's own tavlet\r\n",
    "dyndata.ini": b"[ModuleCmd]\r\nreturn_virtex=0\r\n",
    "doc.tex": b"\\documentclass{article}\r\n",
}
# The macro package's newer ravick.exe, put into the macro directory after
# an installation.
NEWER_RAVICK = b"MZ the macro package's newer ravick\r\n"
# A macro directory that does not exist yet.
NEW_FOLDER = "qbnew表"
# A folder whose yen sign code page 932 has no character for: its best fit
# would be a backslash. Only the character's number tells it from the path
# separator in a Japanese font, so the message must give it.
YEN_FOLDER = "qbyen¥test"
YEN_NUMBER = "U+00A5"
# The version an earlier installation recorded, for the update that fails.
OLD_VERSION = "0.0.1"

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def environment(prefix):
    return wine_prefix.environment(dict(os.environ, LC_ALL="ja_JP.UTF-8"), str(prefix))


def run(args, prefix, what):
    """run_output() without the output."""
    return run_output(args, prefix, what)[0]


def run_output(args, prefix, what, encoding="utf-8"):
    """Starts a Windows program in the running session and waits for it;
    returns its exit code and output (Wine's own programs write theirs in
    the console's code page, 932).
    A run whose Wine client lost its wineserver, as happens now and then
    under the emulator, is tried once more. The output goes to a file, not
    a pipe: the session's own processes, started by the first program,
    inherit its handles and outlive it."""
    for _ in range(2):
        started = time.monotonic()
        with tempfile.TemporaryFile() as output_file:
            code = subprocess.run([WINE] + args, env=environment(prefix), stdin=subprocess.DEVNULL,
                                  stdout=output_file, stderr=subprocess.STDOUT,
                                  timeout=STEP_TIMEOUT).returncode
            output_file.seek(0)
            output = output_file.read().decode(encoding, "replace").strip()
        print(f"      {what}: exit code {code}, {time.monotonic() - started:.0f} s", flush=True)
        if output:
            print("      " + output.replace("\n", "\n      "))
        if "wine client error" not in output:
            break
    return code, output


def programs_running(prefix):
    """The command lines of this prefix's processes other than the
    session's own (which run from C:\\windows)."""
    running = []
    for command in wine_prefix.processes_of(str(prefix)).values():
        m = re.search(r"[A-Za-z]:\\\S*", command)
        if m and not m.group(0).lower().startswith("c:\\windows\\"):
            running.append(command)
    return running


def wait_for(condition, what, seconds):
    """Polls until condition() holds, at most the given seconds."""
    started = time.monotonic()
    while not condition():
        if time.monotonic() - started > seconds:
            print(f"      gave up waiting after {seconds} s: {what}", flush=True)
            return False
        time.sleep(3)
    print(f"      {what}: {time.monotonic() - started:.0f} s", flush=True)
    return True


# --- the prefix's registry file -------------------------------------------

def reg_unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        n = text[i + 1]
        if n == "x":
            m = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        else:
            out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(n, n))
            i += 2
    return "".join(out)


def read_sections(path):
    """user.reg as [(key, [lines])], the header as key None."""
    sections = [(None, [])]
    for line in path.read_text(encoding="utf-8").split("\n"):
        m = re.match(r"^\[(.*)\](?: \d+)?$", line)
        if m:
            sections.append((reg_unescape(m.group(1)), [line]))
        else:
            sections[-1][1].append(line)
    return sections


def values(path, key):
    """The values of one key, {name: str or int}; None when the key is missing."""
    for name, lines in read_sections(path):
        if name is not None and name.lower() == key.lower():
            found = {}
            for line in lines[1:]:
                m = re.match(r'^(@|"(?:[^"\\]|\\.)*")=(.*)$', line)
                if not m:
                    continue
                value_name = "" if m.group(1) == "@" else reg_unescape(m.group(1)[1:-1])
                data = m.group(2)
                if data.startswith("dword:"):
                    found[value_name] = int(data[6:], 16)
                elif data.startswith('"'):
                    found[value_name] = reg_unescape(data[1:-1])
                else:
                    found[value_name] = data
            return found
    return None


def reset_registry(path):
    """Drops the package's keys and the uninstall entry, then adds a format
    menu for the uninstaller to remove."""
    sections = [(k, lines) for k, lines in read_sections(path)
                if k is None or not (k.lower().startswith(PRODUCT_KEY.lower())
                                     or k.lower() == UNINSTALL_KEY.lower())]
    text = "\n".join("\n".join(lines) for _, lines in sections).rstrip("\n")
    menu = MENU_KEY.replace("\\", "\\\\")
    text += f'\n\n[{menu}] {int(time.time())}\n"Num"=dword:00000000\n"0"="0latex:LaTeX"\n'
    path.write_text(text, encoding="utf-8")


# --- steps of the cases --------------------------------------------------------

def windows_path(prefix, path):
    return "C:\\" + str(path.relative_to(prefix / "drive_c")).replace("/", "\\")


def make_macro_folder(prefix, name):
    """A macro directory as the macro package leaves it."""
    folder = prefix / "drive_c" / name
    shutil.rmtree(folder, ignore_errors=True)
    for path, content in MACRO_PACKAGE.items():
        (folder / path).parent.mkdir(parents=True, exist_ok=True)
        (folder / path).write_bytes(content)
    return folder


def macro_dir_recorded(prefix):
    """The macro directory MACRO_FOLDER made and recorded as MacroDir:
    (folder, its Windows path, what it held before the installation)."""
    folder = make_macro_folder(prefix, MACRO_FOLDER)
    location = windows_path(prefix, folder)
    held = snapshot(folder)
    set_macro_dir(prefix, location)
    return folder, location, held


def snapshot(folder):
    """Every folder and file below folder, with the files' contents."""
    if not folder.exists():
        return None
    return {str(p.relative_to(folder)): (p.read_bytes() if p.is_file() else None)
            for p in sorted(folder.rglob("*"))}


def reg(prefix, *args):
    """reg.exe in the session: True when it ended with 0."""
    return run_output(["reg.exe"] + list(args) + ["/f"], prefix, "reg " + args[0],
                      encoding="cp932")[0] == 0


def reg_query(prefix, key, name):
    """The value as the session sees it now, or None."""
    code, output = run_output(["reg.exe", "query", "HKCU\\" + key, "/v", name], prefix,
                              f"reg query {name}", encoding="cp932")
    m = re.search(re.escape(name) + r"\s+REG_\w+\s+(.*)", output)
    return m.group(1).strip() if code == 0 and m else None


def set_macro_dir(prefix, folder):
    return check(reg(prefix, "add", "HKCU\\" + CONFIG_KEY, "/v", "MacroDir", "/d", folder),
                 f"MacroDir set to {folder}")


def install(context, *args, running=None):
    """A silent install; running names a program of the test that goes on
    running meanwhile."""
    prefix = context["prefix"]
    code = run([context["setup"], "/S"] + list(args), prefix, "silent install")
    wait_for(lambda: not [c for c in programs_running(prefix) if not running or running not in c],
             "the installer's processes end", STEP_TIMEOUT)
    return code


def uninstall(prefix, uninstaller):
    """Runs an uninstaller silently as the Apps list would; it goes on as
    a copy of itself, whose end is waited for."""
    code = run([uninstaller, "/S"], prefix, "silent uninstall")
    wait_for(lambda: not programs_running(prefix), "the uninstaller's processes end", STEP_TIMEOUT)
    return code


def entry_written(prefix, location):
    """Waits until user.reg shows the uninstall entry for location."""
    wait_for(lambda: (values(prefix / "user.reg", UNINSTALL_KEY) or {}).get("InstallLocation")
             == location, f"the uninstall entry for {location} in user.reg", REGISTRY_WAIT)
    return values(prefix / "user.reg", UNINSTALL_KEY) or {}


def entry_removed(prefix):
    wait_for(lambda: values(prefix / "user.reg", UNINSTALL_KEY) is None,
             "the uninstall entry gone from user.reg", REGISTRY_WAIT)
    return check(values(prefix / "user.reg", UNINSTALL_KEY) is None, "the uninstall entry is gone")


def entry_gone(prefix):
    """entry_removed() as the session sees it now, without waiting for
    user.reg."""
    return check(reg_query(prefix, UNINSTALL_KEY, "InstallLocation") is None,
                 "the uninstall entry is gone")


def setup_log(prefix):
    """The installer's log of its last run."""
    for log in prefix.glob("drive_c/users/*/AppData/Local/Temp/quillbay-setup.log"):
        return log.read_bytes().decode("utf-16", "replace")
    for log in prefix.glob("drive_c/users/*/Temp/quillbay-setup.log"):
        return log.read_bytes().decode("utf-16", "replace")
    return ""


def installed_here(folder):
    return all((folder / name.replace("\\", "/")).is_file() for name in INSTALLED)


# --- the cases -------------------------------------------------------------------

def own_programs_come_back(context):
    """An existing macro directory that holds its own ravick.exe and
    tavlet.exe: the installer goes there whatever /D= says, moves them
    aside, and the uninstaller puts them back; the folder ends as it
    began."""
    prefix = context["prefix"]
    folder, location, before = macro_dir_recorded(prefix)
    elsewhere = "C:\\qbelsewhere"
    check(install(context, "/D=" + elsewhere) == 0, "the installer ends with 0")
    check(installed_here(folder), "installed into the macro directory")
    check(not (prefix / "drive_c" / "qbelsewhere").exists(), "nothing in the /D= folder")
    check(any(elsewhere in line and "/D=" in line for line in setup_log(prefix).splitlines()),
          "the log says that the /D= folder gives way")
    for name in ["ravick.exe", "tools/tavlet.exe"]:
        check((folder / BACKUP / name).read_bytes() == MACRO_PACKAGE[name]
              if (folder / BACKUP / name).is_file() else False,
              f"the macro package's {name} is in the backup folder")
        check((folder / name).read_bytes() != MACRO_PACKAGE[name], f"{name} is the installed one")
    entry = entry_written(prefix, location)
    check(entry.get("MacroDirWritten") == "0", "MacroDir, set before, is not the installer's")
    check(entry.get("BackupFolder") == location + "\\" + BACKUP, "the entry records the backup folder")
    check(uninstall(prefix, location + "\\quillbay-uninstall.exe") == 0, "the uninstaller ends with 0")
    check(snapshot(folder) == before, "the macro directory is as it was before the installation")
    entry_removed(prefix)
    check((values(prefix / "user.reg", CONFIG_KEY) or {}).get("MacroDir") == location,
          "MacroDir, set before, is kept")


@contextlib.contextmanager
def ravick_running(context, folder):
    """The block runs while folder's ravick.exe runs an engine that waits
    for input, as TeX does at an error prompt (cmd.exe reads commands until
    its input ends); then ravick.exe ends, and its verdict in the folder's
    dyndata.ini, not the installer's doing, is undone."""
    prefix = context["prefix"]
    status = folder / "dyndata.ini"
    status_before = status.read_bytes() if status.is_file() else None
    started = time.monotonic()
    with tempfile.TemporaryFile() as output:
        ravick = subprocess.Popen([WINE, windows_path(prefix, folder) + "\\ravick.exe",
                                   "C:\\windows\\system32\\cmd.exe", "&latex",
                                   windows_path(prefix, folder) + "\\doc.tex"],
                                  env=environment(prefix), stdin=subprocess.PIPE,
                                  stdout=output, stderr=subprocess.STDOUT)
        try:
            # The engine by its document: the session's own start leaves
            # a cmd.exe of its own.
            wait_for(lambda: any("cmd.exe" in c.lower() and "doc.tex" in c.lower()
                                 for c in wine_prefix.processes_of(str(prefix)).values()),
                     "ravick.exe runs its engine", STEP_TIMEOUT)
            yield
        finally:
            ravick.stdin.close()
            ravick.wait(timeout=STEP_TIMEOUT)
        print(f"      ravick.exe held for {time.monotonic() - started:.0f} s, exit code "
              f"{ravick.returncode}", flush=True)
    wait_for(lambda: not programs_running(prefix), "ravick.exe ends", STEP_TIMEOUT)
    if status_before is not None:
        status.write_bytes(status_before)


def log_lines(prefix, *words):
    """The lines of the installer's log that hold every one of the words."""
    return [line for line in setup_log(prefix).splitlines() if all(w in line for w in words)]


def held_program_fails_the_update(context):
    """ravick.exe runs (an engine waits for input) while an update is
    installed silently: the update cancels, ends non-zero and leaves the
    files and the recorded version as they were."""
    prefix = context["prefix"]
    folder, location, original = macro_dir_recorded(prefix)
    check(install(context) == 0, "the first installation ends with 0")
    entry_written(prefix, location)
    check(reg(prefix, "add", "HKCU\\" + UNINSTALL_KEY, "/v", "DisplayVersion", "/d", OLD_VERSION),
          f"the recorded version made {OLD_VERSION}")
    before = snapshot(folder)
    with ravick_running(context, folder):
        code = install(context, running="ravick.exe")
    check(code != 0, f"the update ends non-zero ({code})")
    check(reg_query(prefix, UNINSTALL_KEY, "DisplayVersion") == OLD_VERSION,
          f"the recorded version is still {OLD_VERSION}")
    check(snapshot(folder) == before, "the installed files are as they were, no new file is left")
    check("ravick.exe" in setup_log(prefix), "the log names the file in use")
    check(uninstall(prefix, location + "\\quillbay-uninstall.exe") == 0, "the uninstaller ends with 0")
    check(snapshot(folder) == original, "the macro directory is as it was before the installation")
    entry_removed(prefix)


def newer_copy_kept_beside_the_backup(context):
    """After an installation moved the macro package's ravick.exe into the
    backup folder, the package puts a newer ravick.exe in its place. The
    next installation keeps that one too, beside the first as
    ravick.exe.2, and the uninstaller puts the newer one back and leaves
    the older one in the backup folder: no file of the package is lost."""
    prefix = context["prefix"]
    folder, location, original = macro_dir_recorded(prefix)
    check(install(context) == 0, "the first installation ends with 0")
    (folder / "ravick.exe").write_bytes(NEWER_RAVICK)
    check(install(context) == 0, "the second installation ends with 0")
    backup = folder / BACKUP
    check((backup / "ravick.exe").is_file()
          and (backup / "ravick.exe").read_bytes() == MACRO_PACKAGE["ravick.exe"],
          "the first backup of ravick.exe is kept")
    check((backup / "ravick.exe.2").is_file()
          and (backup / "ravick.exe.2").read_bytes() == NEWER_RAVICK,
          "the newer ravick.exe is kept beside it as ravick.exe.2")
    check(bool(log_lines(prefix, "ravick.exe.2")), "the log names the second backup")
    check(uninstall(prefix, location + "\\quillbay-uninstall.exe") == 0, "the uninstaller ends with 0")
    expected = dict(original)
    expected.update({"ravick.exe": NEWER_RAVICK, BACKUP: None,
                     BACKUP + "/ravick.exe": MACRO_PACKAGE["ravick.exe"]})
    check(snapshot(folder) == expected,
          "the newer ravick.exe is back in place, the older one stays in the backup folder")
    entry_gone(prefix)


def held_program_stops_the_move(context):
    """The macro directory moves to a folder that does not exist yet while
    ravick.exe of the old folder runs. The installation checks the old
    folder's files before it changes anything: it ends non-zero with the
    old installation whole and still registered, names the file in use,
    and removes the new folder it made."""
    prefix = context["prefix"]
    old = make_macro_folder(prefix, MACRO_FOLDER)
    new = prefix / "drive_c" / NEW_FOLDER
    shutil.rmtree(new, ignore_errors=True)
    old_location, new_location = windows_path(prefix, old), "C:\\" + NEW_FOLDER
    original = snapshot(old)
    set_macro_dir(prefix, old_location)
    check(install(context) == 0, "the first installation ends with 0")
    installed = snapshot(old)
    # ravick.exe finds dyndata.ini through MacroDir when it starts.
    with ravick_running(context, old):
        set_macro_dir(prefix, new_location)
        code = install(context, running="ravick.exe")
        check(not new.exists(), "the new folder, made by the installation, is gone")
    check(code != 0, f"the installation ends non-zero ({code})")
    check(snapshot(old) == installed, "the old installation is whole")
    check(reg_query(prefix, UNINSTALL_KEY, "InstallLocation") == old_location,
          "the uninstall entry still names the old folder")
    check(bool(log_lines(prefix, old_location + "\\ravick.exe")),
          "the log names the file in use in the old folder")
    set_macro_dir(prefix, old_location)
    check(uninstall(prefix, old_location + "\\quillbay-uninstall.exe") == 0,
          "the uninstaller ends with 0")
    check(snapshot(old) == original, "the macro directory is as it was before the installation")
    entry_gone(prefix)


def held_program_fails_the_quiet_uninstall(context):
    """ravick.exe runs while the entry's quiet-uninstall command runs. The
    command waits for the uninstallation and returns its exit code, so a
    script sees the failure; the log names the file that stays, on a line
    of its own; Quillbay stays registered. Run again once ravick.exe has
    ended, the command returns 0 with the folder as it was."""
    prefix = context["prefix"]
    folder, location, original = macro_dir_recorded(prefix)
    check(install(context) == 0, "the installation ends with 0")
    command = reg_query(prefix, UNINSTALL_KEY, "QuietUninstallString") or ""
    m = re.match(r'^"([^"]+)"(.*)$', command)
    check(m is not None, f"the quiet-uninstall command: {command!r}")
    args = [m.group(1)] + m.group(2).split() if m else [location + "\\quillbay-uninstall.exe", "/S"]
    with ravick_running(context, folder):
        code = run(args, prefix, "quiet uninstall")
        check(code != 0, f"the quiet-uninstall command ends non-zero ({code})")
    check((folder / "ravick.exe").is_file(), "ravick.exe, in use, stays")
    check(any("削除できませんでした" in line or "Not removed" in line
              for line in log_lines(prefix, "ravick.exe")),
          "a line of the log names ravick.exe as not removed")
    check(reg_query(prefix, UNINSTALL_KEY, "InstallLocation") == location,
          "Quillbay stays registered")
    code = run(args, prefix, "quiet uninstall")
    check(code == 0, f"run again, the quiet-uninstall command ends with 0 ({code})")
    check({k: v for k, v in snapshot(folder).items() if k != UNINSTALLER} == original,
          "when the command returns, the macro directory is as it was before the installation, "
          "but for the uninstaller")
    wait_for(lambda: not programs_running(prefix), "the uninstaller's processes end", STEP_TIMEOUT)
    check(snapshot(folder) == original, "the uninstaller is gone once it has ended")
    entry_gone(prefix)


def moved_macro_dir_leaves_nothing_behind(context):
    """The macro directory moves after an installation: the next
    installation uninstalls the old one first, and an old uninstaller run
    later removes only its own folder's files, not the current entry."""
    prefix = context["prefix"]
    old = make_macro_folder(prefix, MACRO_FOLDER)
    new = make_macro_folder(prefix, MOVED_FOLDER)
    old_location, new_location = windows_path(prefix, old), windows_path(prefix, new)
    old_before, new_before = snapshot(old), snapshot(new)
    set_macro_dir(prefix, old_location)
    check(install(context) == 0, "the first installation ends with 0")
    entry_written(prefix, old_location)
    old_uninstaller = (old / "quillbay-uninstall.exe").read_bytes()
    set_macro_dir(prefix, new_location)
    check(install(context) == 0, "the installation into the moved macro directory ends with 0")
    check(installed_here(new), "installed into the moved macro directory")
    check(snapshot(old) == old_before, "the old folder is as it was before the first installation")
    entry_written(prefix, new_location)
    # An uninstaller of the old folder, as if left behind there.
    (old / "quillbay-uninstall.exe").write_bytes(old_uninstaller)
    check(uninstall(prefix, old_location + "\\quillbay-uninstall.exe") == 0,
          "the old uninstaller ends with 0")
    check(snapshot(old) == old_before, "the old folder is as it was, its uninstaller gone")
    check(reg_query(prefix, UNINSTALL_KEY, "InstallLocation") == new_location,
          "the current uninstall entry is kept")
    check(installed_here(new), "the current installation is kept")
    check(uninstall(prefix, new_location + "\\quillbay-uninstall.exe") == 0, "the uninstaller ends with 0")
    check(snapshot(new) == new_before, "the moved macro directory is as it was")
    entry_removed(prefix)


def yen_sign_refused(context):
    """A folder name with a character that code page 932 has no character
    for is refused, not installed into under a look-alike name."""
    prefix = context["prefix"]
    check(reg(prefix, "delete", "HKCU\\" + CONFIG_KEY, "/v", "MacroDir"), "MacroDir unset")
    folder = prefix / "drive_c" / YEN_FOLDER
    shutil.rmtree(folder, ignore_errors=True)
    code = install(context, "/D=C:\\" + YEN_FOLDER)
    check(code != 0, f"the installer ends non-zero ({code})")
    check(not folder.exists(), "no folder made")
    check(not (prefix / "drive_c" / "qbyen").exists(), "nothing in the look-alike folder")
    check(YEN_FOLDER in setup_log(prefix), "the log names the refused folder")
    check(bool(log_lines(prefix, YEN_NUMBER)), f"the log names the character, {YEN_NUMBER}")


def yen_sign_in_macro_dir_refused(context):
    """MacroDir names a folder whose name holds a yen sign: the folder
    cannot be changed in the installer, so the message says that the macro
    directory setting has to change, and names the character by its
    number; nothing is installed."""
    prefix = context["prefix"]
    folder = prefix / "drive_c" / YEN_FOLDER
    shutil.rmtree(folder, ignore_errors=True)
    set_macro_dir(prefix, "C:\\" + YEN_FOLDER)
    code = install(context)
    check(code != 0, f"the installer ends non-zero ({code})")
    check(not folder.exists(), "no folder made")
    check(bool(log_lines(prefix, YEN_NUMBER, "MacroDir")),
          f"the log names the character, {YEN_NUMBER}, and MacroDir as what has to change")
    check(reg(prefix, "delete", "HKCU\\" + CONFIG_KEY, "/v", "MacroDir"), "MacroDir unset")


# Each row starts with no installation and leaves none.
CASES = [
    ("a macro directory's own ravick.exe comes back after uninstall", own_programs_come_back),
    ("ravick.exe held open: the update fails and records no new version",
     held_program_fails_the_update),
    ("a new folder, then the old uninstaller: the old folder cleaned, the entry kept",
     moved_macro_dir_leaves_nothing_behind),
    ("a folder name holding a yen sign is refused", yen_sign_refused),
    ("a macro directory holding a yen sign is refused, naming MacroDir and U+00A5",
     yen_sign_in_macro_dir_refused),
    ("a newer ravick.exe of the macro package is kept beside the first backup",
     newer_copy_kept_beside_the_backup),
    ("ravick.exe held in the old folder: the move stops, both folders as they were",
     held_program_stops_the_move),
    ("ravick.exe held: the quiet uninstall waits, fails and names the file",
     held_program_fails_the_quiet_uninstall),
]


# --- the test ----------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--setup", required=True, type=Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--prefix", type=Path)
    parser.add_argument("--case", help="only the cases whose names hold this text, to try one")
    args = parser.parse_args()
    setup = args.setup.resolve()
    prefix = (args.prefix or setup.parent / "wineprefix").resolve()

    if not os.access(WINE, os.X_OK) or not wine_prefix.loader_runs(WINE):
        in_ci = os.environ.get("CI", "").lower() == "true"
        print(f"32-bit Wine cannot run here ({WINE}; see tools/enable-i386.sh): "
              + ("CI requires it" if in_ci else "skipped"))
        return 1 if in_ci else SKIP
    if not setup.is_file():
        print(f"{setup} is missing")
        return 1
    # The scenarios of the same build may be using the prefix.
    held = wine_prefix.lock(str(prefix))
    env = environment(prefix)
    try:
        wine_prefix.ensure(str(prefix), env, need_32=True)
    except wine_prefix.PrefixFailed as failure:
        print(failure)
        held.close()
        return 1
    wine_prefix.end_session(env)
    reset_registry(prefix / "user.reg")
    wine_prefix.start_session(env)
    try:
        if args.case:
            run_cases(args, setup, prefix)
        else:
            steps(args, setup, prefix)
    finally:
        wine_prefix.end_session(env)
        held.close()
    # The session's end saved the registry.
    check(values(prefix / "user.reg", UNINSTALL_KEY) is None, "no uninstall entry is left at the end")
    print(f"{len(failures)} failures" if failures else "install and uninstall: all checks passed")
    return 1 if failures else 0


def steps(args, setup, prefix):
    user_reg = prefix / "user.reg"
    folder = prefix / "drive_c" / FOLDER
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    (folder / "quillbay.mac").write_text("// the macro package's own file\r\n")
    windows_folder = "C:\\" + FOLDER

    # 1. Silent install with MacroDir unset.
    shutil.copy(setup, prefix / "drive_c" / setup.name)
    check(not list(prefix.glob("drive_c/users/*/AppData/Local/Programs/Quillbay")),
          "nothing in the default folder before")
    code = run(["C:\\" + setup.name, "/S", "/D=" + windows_folder], prefix, "silent install")
    check(code == 0, "the installer ends with 0")
    wait_for(lambda: not programs_running(prefix), "the installer's processes end", STEP_TIMEOUT)
    wait_for(lambda: values(user_reg, UNINSTALL_KEY) and
             "MacroDir" in (values(user_reg, CONFIG_KEY) or {}),
             "the installer's registry entries in user.reg", REGISTRY_WAIT)

    # 2. Files, MacroDir, the uninstall entry.
    for name in INSTALLED:
        check((folder / name.replace("\\", "/")).is_file(), f"installed {name}")
    config = values(user_reg, CONFIG_KEY) or {}
    check(config.get("MacroDir") == windows_folder,
          f"MacroDir is the install folder ({config.get('MacroDir')!r})")
    entry = values(user_reg, UNINSTALL_KEY) or {}
    uninstaller = windows_folder + "\\quillbay-uninstall.exe"
    expected = {"DisplayName": "Quillbay", "DisplayVersion": args.version,
                "InstallLocation": windows_folder, "DisplayIcon": uninstaller,
                "UninstallString": f'"{uninstaller}"',
                "QuietUninstallString": f'"{uninstaller}" /S _?={windows_folder}'}
    for name, value in expected.items():
        check(entry.get(name) == value, f"uninstall entry {name} = {value!r} ({entry.get(name)!r})")
    size = entry.get("EstimatedSize")
    check(isinstance(size, int) and size > 0, f"uninstall entry EstimatedSize in KB ({size!r})")
    check(not (folder / BACKUP).exists(), "no backup folder where no file was replaced")

    # 3. One installed program: tavlet finds dyndata.ini through MacroDir.
    code = run([windows_folder + "\\tools\\tavlet.exe", "C:/TeX/Doc/Main.TEX", "12"],
               prefix, "installed tavlet.exe")
    check(code == 0, "tavlet ends with 0")
    status = folder / "dyndata.ini"
    text = status.read_bytes().decode("cp932", "replace") if status.exists() else ""
    for line in ["Error_FileName=c:\\tex\\doc\\main.tex", "Error_Line=12", "Exec_Flag=0"]:
        check(line in text.splitlines(), f"dyndata.ini holds {line}")

    # 4. Silent uninstall, by the command the entry names.
    (folder / "tools" / "my notes.txt").write_text("the user's own file\r\n")
    command = entry.get("QuietUninstallString", f'"{uninstaller}" /S')
    m = re.match(r'^"([^"]+)"(.*)$', command)
    code = run([m.group(1)] + m.group(2).split(), prefix, "silent uninstall")
    check(code == 0, "the uninstaller ends with 0")
    # The command waits for the uninstallation: a script reads the result
    # from its exit code. Only the uninstaller itself goes after it ends,
    # deleted by a copy of it that waits for that.
    check(not any((folder / name.replace("\\", "/")).exists()
                  for name in INSTALLED if name != UNINSTALLER),
          "the installed files are gone when the quiet-uninstall command returns")
    # The uninstaller runs on as a copy of itself, which starts regpurge.
    wait_for(lambda: not programs_running(prefix), "the uninstaller's processes end", STEP_TIMEOUT)
    wait_for(lambda: values(user_reg, UNINSTALL_KEY) is None,
             "the uninstall entry gone from user.reg", REGISTRY_WAIT)

    # 5. What went and what stayed.
    for name in INSTALLED:
        check(not (folder / name.replace("\\", "/")).exists(), f"removed {name}")
    check(values(user_reg, UNINSTALL_KEY) is None, "the uninstall entry is gone")
    config = values(user_reg, CONFIG_KEY) or {}
    check("MacroDir" not in config, "MacroDir, written by the installer, is gone")
    check(values(user_reg, MENU_KEY) is None, "the format menu is gone")
    for name in ["dyndata.ini", "quillbay.mac", "tools/my notes.txt"]:
        check((folder / name).is_file(), f"kept {name}")

    # 6. The rows of CASES.
    run_cases(args, setup, prefix)


def run_cases(args, setup, prefix):
    shutil.copy(setup, prefix / "drive_c" / setup.name)
    context = {"setup": "C:\\" + setup.name, "prefix": prefix, "version": args.version}
    for name, case in CASES:
        if args.case and args.case not in name:
            continue
        print(f"----  {name}", flush=True)
        case(context)


if __name__ == "__main__":
    sys.exit(main())
