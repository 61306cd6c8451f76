#!/usr/bin/env python3
"""Installs and removes the Windows release under Wine's WoW64.

    install_test.py --setup build/win32/quillbay-0.1.0-setup.exe --version 0.1.0
                    [--prefix DIR]

The 64-bit Wine prefix, where the 32-bit programs run as on 64-bit Windows
(default: the folder wineprefix beside the setup program; the build's
smoke scenarios use it too, one test at a time; made on first use by
tests/wine_prefix.py) is cleared of the package's registry keys, with
MacroDir unset, and given a format menu key. Then, in the Japanese locale
(code page 932) and in one Wine session:

  1. a silent install (/S /D=) into a scratch folder whose name holds
     double-byte characters, beside a file of the macro package;
  2. checks: the installed files, MacroDir and the uninstall entry;
  3. the installed tavlet.exe records an error position in dyndata.ini,
     which it finds through MacroDir;
  4. a silent uninstall through the entry's quiet-uninstall command;
  5. checks: the installed files, the uninstall entry, MacroDir and the
     format menu are gone; dyndata.ini, the macro package's file and a
     file the user put into the tools folder are still there.

Under an emulated i386 each program start costs about a minute, and the
session's own processes (services, explorer, ...) as many at its start, so
the session is kept from the first step to the last. Its wineserver writes
the registry to the prefix's user.reg at most 30 seconds after a change,
and the checks read it there.

Exit code 0 when every check passes, 1 on any failure (each named), 77
when 32-bit Wine cannot run here (1 when the environment variable CI is
"true").
"""
import argparse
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
# A step under an emulated i386: a minute or two for a program, far more
# on a busy machine.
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
INSTALLED = PROGRAMS + ["README.en.txt", "README.ja.txt", "quillbay-uninstall.exe"]

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def environment(prefix):
    return wine_prefix.environment(dict(os.environ, LC_ALL="ja_JP.UTF-8"), str(prefix))


def run(args, prefix, what):
    """Starts a Windows program in the running session and waits for it.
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
            output = output_file.read().decode("utf-8", "replace").strip()
        print(f"      {what}: exit code {code}, {time.monotonic() - started:.0f} s", flush=True)
        if output:
            print("      " + output.replace("\n", "\n      "))
        if "wine client error" not in output:
            break
    return code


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


# --- the test ----------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--setup", required=True, type=Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--prefix", type=Path)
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
    # The smoke scenarios of the same build may be using the prefix.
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
        steps(args, setup, prefix)
    finally:
        wine_prefix.end_session(env)
        held.close()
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
                "InstallLocation": windows_folder,
                "UninstallString": f'"{uninstaller}"',
                "QuietUninstallString": f'"{uninstaller}" /S'}
    for name, value in expected.items():
        check(entry.get(name) == value, f"uninstall entry {name} = {value!r} ({entry.get(name)!r})")
    size = entry.get("EstimatedSize")
    check(isinstance(size, int) and size > 0, f"uninstall entry EstimatedSize in KB ({size!r})")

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


if __name__ == "__main__":
    sys.exit(main())
