#!/usr/bin/env python3
"""The installer's windows as a person sees them, on a virtual X display.

    window_test.py --setup build/win32/quillbay-0.1.0-setup.exe --version 0.1.0
                   --wincheck build/win64/bin/wincheck.exe --shots DIR
                   [--prefix DIR] [--code-page 932|1252]... [--row TEXT]

Starts its own Xvfb and, in the 64-bit Wine prefix of the installer test
(tests/wine_prefix.py; its lock is held throughout), one Wine session per
code page: 932 (LC_ALL=ja_JP.UTF-8) and 1252 (LC_ALL=en_US.UTF-8). In each
it runs the rows of ROWS through the interactive setup and uninstaller:
every page, the in-use box with Retry and then Cancel, a failed uninstall,
and in code page 932 the box that refuses a macro directory the code page
cannot spell. wincheck.exe (tests/fixtures/wincheck, x86_64) waits for each
page, reports every visible control's text with the room it needs and the
room it has, pictures the window and clicks on.

A page fails on a text that is cut (wider or taller than its control), a
control that should say something and is empty, a text in the wrong
language or in NSIS's own Japanese wording beside ours, and on the texts a
page must show (the file in use, the character that refuses a folder, a
decided folder that is not offered as a choice). A picture of every page
is kept in --shots as CODEPAGE-ROW-PAGE.png, for a person to look at.

Exit code 0 when every check passes, 1 on any failure (each named), 77
when 32-bit Wine or Xvfb is missing (1 when the environment variable CI
is "true").
"""
import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import install_test  # noqa: E402  (its registry and folder helpers)
import wine_prefix  # noqa: E402

WINE = "/usr/lib/wine/wine"
WINE64 = "/usr/lib/wine/wine64"
XVFB = "Xvfb"
SKIP = 77
# A page of a 32-bit program under the emulator: seconds with qemu 9.1 or
# later, minutes with 7.2 on a busy machine. wincheck gives up after this
# with one line; the test stops waiting sooner when the program has ended.
PAGE_BOUND = 1500
STEP_TIMEOUT = install_test.STEP_TIMEOUT
LOCALES = {"932": "ja_JP.UTF-8", "1252": "en_US.UTF-8"}
# The folder each code page installs into: in 932 with a character whose
# second byte is a backslash.
FOLDERS = {"932": "qbwin表", "1252": "qbwin"}
# What every page must not say. NSIS's stock Japanese strings spell
# フォルダ, アンインストーラ, コンピュータ and エディタ without the long
# vowel mark that ours use (the editor's own product name keeps its
# spelling), and squeeze a button's text into half-width katakana; a page
# in code page 1252 shows no Japanese at all.
WRONG_WORDS = {
    "932": [re.compile(r"フォルダ(?!ー)"), re.compile(r"アンインストーラ(?!ー)"),
            re.compile(r"コンピュータ(?!ー)"), re.compile(r"(?<!秀丸)エディタ(?!ー)"),
            re.compile(r"[\uff66-\uff9f]+")],
    "1252": [re.compile(r"[\u3040-\u30ff\u4e00-\u9fff]")],
}
# The font each code page's pages draw with, when it is not the one of the
# dialog templates: NSIS's Japanese language file names its own. wincheck
# checks it against the program's own measure on every progress page.
FONTS = {"932": "ＭＳ Ｐゴシック,9", "1252": None}
# The controls of NSIS's pages (ids of its dialog resources).
NEXT, CANCEL, BACK = 1, 2, 3
RETRY = 4
HEADER_TITLE, HEADER_TEXT = 1037, 1038
PAGE_TEXT = 1006  # the text above the folder field, or the status line
FOLDER_FIELD = 1019
DETAILS = 1016
BOX_TEXT = 0xFFFF  # the text of a message box
# A folder page whose folder is decided offers no choice: its texts neither
# ask the user to choose one nor speak of the command line.
CHOOSING = {"932": ["選んで", "選択して", "/D="], "1252": ["Choose", "choose", "/D="]}

failures = []


class PageMissing(Exception):
    """A page that did not come: the rest of its row cannot follow."""


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


# --- Wine and the display ----------------------------------------------------------

def start_xvfb():
    """Starts Xvfb on a free display; returns (process, display). Xvfb
    names the display on the given descriptor once it takes clients."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen([XVFB, "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                "-nolisten", "tcp"], pass_fds=(write_end,),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        process.kill()
        process.wait()
        return None, None
    return process, ":" + number


class Session:
    """One code page's Wine session and what its rows share."""

    def __init__(self, options, prefix, code_page, display):
        self.prefix = prefix
        self.code_page = code_page
        self.setup = "C:\\" + options.setup.name
        self.version = options.version
        self.wincheck = str(options.wincheck)
        self.shots = options.shots
        self.env = wine_prefix.environment(dict(os.environ, LC_ALL=LOCALES[code_page]), str(prefix))
        self.env["DISPLAY"] = display
        self.folder = prefix / "drive_c" / FOLDERS[code_page]
        self.location = install_test.windows_path(prefix, self.folder)
        self.uninstaller = self.location + "\\quillbay-uninstall.exe"
        self.setup_title = "Quillbay " + self.version

    def wine(self, args, what, loader=WINE):
        """Runs a Windows program to its end; its exit code."""
        started = time.monotonic()
        result = subprocess.run([loader] + args, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=STEP_TIMEOUT)
        print(f"      {what}: exit code {result.returncode}, {time.monotonic() - started:.0f} s",
              flush=True)
        return result.returncode

    def start(self, args):
        """Starts an interactive program of the test."""
        print(f"      starting {' '.join(args)}", flush=True)
        return subprocess.Popen([WINE] + args, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def programs_running(self):
        """The programs of the test that run (the session's own and
        wincheck's are not counted)."""
        return [c for c in install_test.programs_running(self.prefix)
                if "wincheck.exe" not in c.lower()]

    def running(self, program):
        """Whether the program under test still runs: its loader, or a copy
        of it that it started (the uninstaller goes on as one)."""
        return program.poll() is None or bool(self.programs_running())

    def wait_end(self, program, what):
        """Waits for the program and every copy of it to end; its exit code."""
        try:
            code = program.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            program.kill()
            code = program.wait()
        install_test.wait_for(lambda: not self.programs_running(), f"{what} ends", STEP_TIMEOUT)
        return code

    def set_macro_dir(self, folder):
        if folder is None:
            args = ["reg.exe", "delete", "HKCU\\" + install_test.CONFIG_KEY, "/v", "MacroDir", "/f"]
        else:
            args = ["reg.exe", "add", "HKCU\\" + install_test.CONFIG_KEY, "/v", "MacroDir",
                    "/d", folder, "/f"]
        return self.wine(args, "reg " + args[1], loader=WINE64)


# --- one page -----------------------------------------------------------------------------

def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "r": "\r", "t": "\t"}.get(m.group(1), m.group(1)),
                  text)


def parse_report(output):
    """wincheck's lines as dicts: kind, class, id, status, needed,
    available, font, disabled, text."""
    rows = []
    for line in output.splitlines():
        fields = line.split("\t")
        if fields[0] in ("control", "item") and len(fields) == 8:
            font, _, state = fields[6].partition(",")
            rows.append({"kind": fields[0], "class": fields[1], "id": fields[2],
                         "status": fields[3], "needed": fields[4], "available": fields[5],
                         "font": font, "disabled": state == "disabled",
                         "text": unescape(fields[7])})
        elif fields[0] in ("window", "fontcheck", "font", "shot"):
            rows.append({"kind": fields[0], "fields": fields[1:]})
    return rows


def bmp_to_png(bmp, png):
    """Turns wincheck's 24-bit bottom-up BMP into a PNG for the file viewers."""
    data = bmp.read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    raw = bytearray()
    for y in range(abs(height)):
        row = height - 1 - y if height > 0 else y
        start = offset + row * stride
        pixels = data[start:start + width * 3]
        raw.append(0)
        # BGR to RGB
        swapped = bytearray(len(pixels))
        swapped[0::3], swapped[1::3], swapped[2::3] = pixels[2::3], pixels[1::3], pixels[0::3]
        raw += swapped

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    png.write_bytes(b"\x89PNG\r\n\x1a\n"
                    + chunk(b"IHDR", struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def visit(session, program, name, until, box=False, type_into=None, click=None,
          expect=(), decided=False, behind_box=False):
    """Waits for a page (or, with box, a message box; with behind_box, the
    page under one) of the running program, checks and pictures it, then
    types and clicks. expect lists texts that some control of the page must
    show. Returns the report's rows; raises PageMissing when the page did
    not come."""
    label = f"{session.code_page} {name}"
    bmp = session.shots / f"{session.code_page}-{name}.bmp"
    args = [WINE64, session.wincheck, "--title", session.setup_title, "--bound", str(PAGE_BOUND),
            "--shot", "Z:" + str(bmp).replace("/", "\\")]
    if FONTS[session.code_page]:
        args += ["--font", FONTS[session.code_page]]
    # A box waited for never comes while a page waits for the user (its
    # Next or Cancel button is enabled; while the program works both are
    # off); a page waited for does not come while a box asks something.
    if box:
        args += ["--box", "--stop-if", FINISHED]
    else:
        args += ["--bold", str(HEADER_TITLE)] + ([] if behind_box else ["--stop-if", "box"])
    for condition in until:
        args += ["--until", condition]
    if type_into:
        args += ["--set", f"{type_into[0]}={type_into[1]}"]
    if click:
        args += ["--click", click]
    started = time.monotonic()
    out_path = session.shots / f"{session.code_page}-{name}.txt"
    with open(out_path, "wb") as out:
        checker = subprocess.Popen(args, env=session.env, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT)
        # Bounded by the program's own progress: a program that has ended
        # shows no more pages.
        gone = 0
        while checker.poll() is None:
            try:
                checker.wait(timeout=1)
            except subprocess.TimeoutExpired:
                gone = 0 if session.running(program) else gone + 1
                if gone >= 2:
                    checker.kill()
                    checker.wait()
                    break
    output = out_path.read_bytes().decode("utf-8", "replace")
    print(f"      {name}: wincheck exit code {checker.returncode}, "
          f"{time.monotonic() - started:.0f} s", flush=True)
    print("      " + output.strip().replace("\n", "\n      "), flush=True)
    if gone >= 2:
        check(False, f"{label}: the program ended (exit code {program.poll()}) before this page")
        raise PageMissing(label)
    reasons = {3: "it did not come within the bound", 4: "an action on it failed",
               5: "the program's font cannot be made",
               6: "the program went on without it (the page it shows instead is above)"}
    if not check(checker.returncode == 0, f"{label}: the page came and was read"
                 + (f": {reasons.get(checker.returncode, 'wincheck failed')}"
                    f" (wincheck exit code {checker.returncode})" if checker.returncode else "")):
        raise PageMissing(label)
    if bmp.exists():
        bmp_to_png(bmp, bmp.with_suffix(".png"))
        bmp.unlink()
    rows = parse_report(output)
    judge(session, label, rows, box, expect, decided)
    return rows


def judge(session, label, rows, box, expect, decided):
    controls = [r for r in rows if r["kind"] in ("control", "item")]
    for row in rows:
        if row["kind"] == "fontcheck":
            check(row["fields"][2] == "ok",
                  f"{label}: the fixture measures with the page's own font "
                  f"(list view {row['fields'][0]} px, fixture {row['fields'][1]} px)")
    cut = [r for r in controls if r["status"] == "CUT"]
    for row in cut:
        print(f"      CUT  {row['class']} {row['id']}: needs {row['needed']}, has "
              f"{row['available']} ({row['font']} font): {row['text']!r}", flush=True)
    check(not cut, f"{label}: no text is cut ({len(cut)} cut)")
    # A push button, the heading and a message box's text say something.
    empty = [r for r in controls if r["text"].strip() == "" and (
        (r["class"].lower() == "button" and r["status"] != "-" and not r["disabled"])
        or r["id"] in (str(HEADER_TITLE), str(BOX_TEXT)))]
    buttons = [r for r in controls if r["class"].lower() == "button"]
    check(buttons and all(r["text"].strip() for r in buttons),
          f"{label}: every button has a text")
    check(not empty, f"{label}: no heading or message is empty")
    texts = [r["text"] for r in controls]
    wrong = sorted({m.group(0) for t in texts for p in WRONG_WORDS[session.code_page]
                    for m in [p.search(t)] if m})
    check(not wrong, f"{label}: no text in the wrong wording or language {wrong}")
    for word in expect:
        check(any(word in t for t in texts), f"{label}: the page says {word!r}")
    if decided:
        offered = [t for r in controls for t in [r["text"]]
                   if r["id"] in (str(HEADER_TITLE), str(HEADER_TEXT), str(PAGE_TEXT))
                   and any(w in t for w in CHOOSING[session.code_page])]
        check(not offered, f"{label}: a decided folder is not offered as a choice {offered}")
        field = [r for r in controls if r["id"] == str(FOLDER_FIELD)]
        check(field and field[0]["disabled"], f"{label}: the folder field is locked")


# --- the rows --------------------------------------------------------------------------------

FINISHED = "enabled:%d,%d" % (NEXT, CANCEL)


def fresh_install(s):
    """A new installation: the folder page (a folder typed in), the
    progress page when done."""
    program = s.start([s.setup])
    visit(s, program, "setup-folder", [f"id:{FOLDER_FIELD}", f"enabled:{NEXT}"],
          type_into=(FOLDER_FIELD, s.location), click=str(NEXT))
    visit(s, program, "setup-done", [f"id:{DETAILS}", f"enabled:{NEXT}"], click=str(NEXT))
    code = s.wait_end(program, "the setup")
    check(code == 0, f"{s.code_page} the interactive setup ends with 0 ({code})")
    check(install_test.installed_here(s.folder), f"{s.code_page} installed into {s.location}")


def installed(s):
    """Makes sure that an installation is there for a row that needs one
    (when rows are picked with --row): a silent install into the row's
    folder."""
    if not install_test.installed_here(s.folder):
        s.wine([s.setup, "/S", "/D=" + s.location], "silent install")
    return check(install_test.installed_here(s.folder), f"{s.code_page} installed in {s.location}")


def held_program_box(s):
    """An update while ravick.exe is held open: the in-use box names the
    file, Retry asks again, Cancel fails the update and leaves the
    installation as it was."""
    if not installed(s):
        return
    before = install_test.snapshot(s.folder)
    holder = hold(s, s.location + "\\ravick.exe")
    try:
        program = s.start([s.setup])
        visit(s, program, "update-folder", [f"id:{FOLDER_FIELD}", f"enabled:{NEXT}"],
              click=str(NEXT), decided=True)
        visit(s, program, "update-in-use-box", [f"id:{RETRY}"], box=True, expect=["ravick.exe"])
        # The progress page behind the box: its status line and the
        # details list show what the box asks.
        visit(s, program, "update-behind-box", [f"id:{DETAILS}"], behind_box=True)
        visit(s, program, "update-in-use-retry", [f"id:{RETRY}"], box=True, click=str(RETRY))
        visit(s, program, "update-in-use-again", [f"id:{RETRY}"], box=True, click=str(CANCEL),
              expect=["ravick.exe"])
        visit(s, program, "update-failed", [f"id:{DETAILS}", FINISHED], click=FINISHED[8:])
        code = s.wait_end(program, "the setup")
    finally:
        release(holder)
    check(code != 0, f"{s.code_page} the cancelled update ends non-zero ({code})")
    check(install_test.snapshot(s.folder) == before,
          f"{s.code_page} the installation is as it was after the cancelled update")


def failed_uninstall(s):
    """An uninstall while ravick.exe is held open and the user cancels:
    the page that ends it says which file stays."""
    if not installed(s):
        return
    holder = hold(s, s.location + "\\ravick.exe")
    try:
        program = s.start([s.uninstaller])
        visit(s, program, "uninstall-confirm", [f"enabled:{NEXT}"], click=str(NEXT),
              expect=[s.location])
        visit(s, program, "uninstall-in-use-box", [f"id:{RETRY}"], box=True, expect=["ravick.exe"])
        visit(s, program, "uninstall-behind-box", [f"id:{DETAILS}"], behind_box=True)
        visit(s, program, "uninstall-in-use-cancel", [f"id:{RETRY}"], box=True, click=str(CANCEL))
        # The uninstall ends with a box that says what to do.
        visit(s, program, "uninstall-failed-box", [f"id:{BOX_TEXT}"], box=True, click=str(NEXT),
              expect=["Quillbay"])
        visit(s, program, "uninstall-failed", [f"id:{DETAILS}", FINISHED], click=FINISHED[8:],
              expect=["ravick.exe"])
        s.wait_end(program, "the uninstaller")
    finally:
        release(holder)
    check((s.folder / "ravick.exe").is_file(), f"{s.code_page} the held ravick.exe is still there")


def uninstall(s):
    """The uninstall of everything else: the confirmation and the
    progress page."""
    if not (s.folder / "quillbay-uninstall.exe").is_file() and not installed(s):
        return
    program = s.start([s.uninstaller])
    visit(s, program, "uninstall-again", [f"enabled:{NEXT}"], click=str(NEXT))
    visit(s, program, "uninstall-done", [f"id:{DETAILS}", f"enabled:{NEXT}"], click=str(NEXT))
    s.wait_end(program, "the uninstaller")
    check(not any((s.folder / n.replace("\\", "/")).exists() for n in install_test.INSTALLED),
          f"{s.code_page} every installed file is gone")


def refused_folder(s):
    """MacroDir names a folder with U+00A5, which code page 932 cannot
    spell: a box says that MacroDir has to change and names the
    character, and after OK the setup ends without making anything."""
    yen = "C:\\" + install_test.YEN_FOLDER
    s.set_macro_dir(yen)
    try:
        program = s.start([s.setup])
        visit(s, program, "refused-box", [f"id:{BOX_TEXT}"], box=True, click=str(NEXT),
              expect=["MacroDir", "U+00A5"])
        code = s.wait_end(program, "the setup")
    finally:
        s.set_macro_dir(None)
    check(code != 0, f"{s.code_page} the refused setup ends non-zero ({code})")
    check(not (s.prefix / "drive_c" / install_test.YEN_FOLDER).exists(),
          f"{s.code_page} no folder was made for the refused MacroDir")


def hold(s, path):
    """wincheck --hold: the file stays open, with no write or delete
    sharing, until release()."""
    holder = subprocess.Popen([WINE64, s.wincheck, "--hold", path], env=s.env,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT)
    line = holder.stdout.readline().decode("utf-8", "replace").strip()
    check(line == "held", f"{s.code_page} {path} held open ({line!r})")
    return holder


def release(holder):
    holder.stdin.close()
    holder.wait(timeout=STEP_TIMEOUT)


# Run in order: each row starts where the one before it ended (a row that
# needs an installation makes one when it runs alone).
ROWS = [
    ("a new installation, page by page", fresh_install, ("932", "1252")),
    ("the in-use box, Retry, then Cancel", held_program_box, ("932", "1252")),
    ("a failed uninstall", failed_uninstall, ("932", "1252")),
    ("the uninstall of what is left", uninstall, ("932", "1252")),
    ("a MacroDir with U+00A5 is refused", refused_folder, ("932",)),
]


# --- the test --------------------------------------------------------------------------------

def unavailable(what):
    in_ci = os.environ.get("CI", "").lower() == "true"
    print(f"{what}: " + ("CI requires it" if in_ci else "skipped"))
    return 1 if in_ci else SKIP


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--setup", required=True, type=Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--wincheck", required=True, type=Path)
    parser.add_argument("--shots", required=True, type=Path)
    parser.add_argument("--prefix", type=Path)
    parser.add_argument("--code-page", action="append", choices=sorted(LOCALES))
    parser.add_argument("--row", help="only the rows whose names hold this text")
    options = parser.parse_args()
    options.setup = options.setup.resolve()
    options.wincheck = options.wincheck.resolve()
    options.shots = options.shots.resolve()
    prefix = (options.prefix or options.setup.parent / "wineprefix").resolve()

    if not os.access(WINE, os.X_OK) or not wine_prefix.loader_runs(WINE):
        return unavailable(f"32-bit Wine cannot run here ({WINE}; see tools/enable-i386.sh)")
    if not shutil.which(XVFB):
        return unavailable("Xvfb is missing (Debian package xvfb)")
    for path in (options.setup, options.wincheck):
        if not path.is_file():
            print(f"{path} is missing")
            return 1
    shutil.rmtree(options.shots, ignore_errors=True)
    options.shots.mkdir(parents=True)

    # CTest's timeout ends the test with SIGTERM: the display and the
    # session still end.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    held = wine_prefix.lock(str(prefix))
    xvfb, display = start_xvfb()
    try:
        if not xvfb:
            print("Xvfb did not start")
            return 1
        wine_prefix.ensure(str(prefix), wine_prefix.environment(dict(os.environ), str(prefix)),
                           need_32=True)
        for code_page in options.code_page or ["932", "1252"]:
            run_code_page(options, prefix, code_page, display)
    except wine_prefix.PrefixFailed as failure:
        print(failure)
        return 1
    finally:
        wine_prefix.end_session(wine_prefix.environment(dict(os.environ), str(prefix)))
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        held.close()
    print(f"pictures of the pages: {options.shots}")
    print(f"{len(failures)} failures" if failures else "the installer's windows: all checks passed")
    return 1 if failures else 0


def run_code_page(options, prefix, code_page, display):
    session = Session(options, prefix, code_page, display)
    print(f"====  code page {code_page} ({LOCALES[code_page]}), display {display}", flush=True)
    wine_prefix.end_session(session.env)
    install_test.reset_registry(prefix / "user.reg")
    shutil.rmtree(session.folder, ignore_errors=True)
    shutil.copy(options.setup, prefix / "drive_c" / options.setup.name)
    wine_prefix.start_session(session.env)
    try:
        for name, row, code_pages in ROWS:
            if code_page not in code_pages or (options.row and options.row not in name):
                continue
            print(f"----  {code_page}: {name}", flush=True)
            try:
                row(session)
            except PageMissing as missing:
                # What the row left running (a box nobody answers) ends
                # with the session; the next row starts a new one.
                print(f"      the row stops at {missing}", flush=True)
                wine_prefix.end_session(session.env)
                wine_prefix.start_session(session.env)
    finally:
        wine_prefix.end_session(session.env)


if __name__ == "__main__":
    sys.exit(main())
