#!/usr/bin/env python3
"""Runs the program scenarios of tests/scenarios/*.toml against a build.

    run_scenarios.py --backend native|wine|wine32 --bin <build>/bin
                     [--zip release.zip] [--fixtures dir] [--prefix dir]
                     [--smoke] [--filter text] [--keep] [--verbose]
                     files.toml...

Every case gets a fresh case root and a fresh registry, runs one program and
compares its exit code, output, files and registry with the expectations.
The file format is described in FORMAT.md beside this script. The last line
printed is "N passed, N failed" (with ", N skipped" and ", N todo" when there
are any); the exit code is 0 only when nothing failed. With --backend wine
and no Wine installed the run ends with SKIP_EXIT (77), or fails when the
environment variable CI is "true".

--backend wine32 runs the 32-bit build that ships: the programs unpacked
from its release zip (--zip), through Wine's WoW64 in a 64-bit prefix, as
64-bit Windows runs them, every case (--smoke: the few cases marked smoke =
true, for a quick look by hand, on any backend). Its 32-bit loader runs
under qemu-i386 where the kernel cannot run i386 code: a fraction of a
second per start with qemu 9.1 or later. The fixtures (qbreg,
fake_engine), which only set up and read what the programs see, come from
--fixtures, the bin folder of an x86_64 build, and run natively (or,
without it, from --bin under the emulator too); qbreg addresses the 64-bit
registry view either way.

The prefix is --prefix (default: wineprefix in the build tree), one suite
at a time; each Windows build's CTest keeps one of its own.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import signal
import tempfile
import tomllib
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import wine_prefix  # noqa: E402  (tests/wine_prefix.py)

SKIP_EXIT = 77
WINE_LOADER = "/usr/lib/wine/wine64"
WINE_LOADER_32 = "/usr/lib/wine/wine"
# Programs of the scenarios that are no part of the release: with wine32
# they come from --fixtures, every other one from the release zip.
FIXTURES = {"qbreg", "fake_engine"}
LOCALES = {932: "ja_JP.UTF-8", 1252: "en_US.UTF-8"}
ENCODINGS = {932: "cp932", 1252: "cp1252"}
# Keys the runner removes before every case, so each starts from a known
# registry.
REGISTRY_RESET = [
    "HKCU\\Software\\Corve_Macro",
    "HKLM\\Software\\Corve_Macro",
    # HKLM\Software of a 32-bit program under WoW64, as a 64-bit one (the
    # fixtures) sees it.
    "HKLM\\Software\\WOW6432Node\\Corve_Macro",
    "HKCU\\Software\\VELDO",
]
RESET_COMMANDS = ["delete-tree " + key for key in REGISTRY_RESET]
CASE_KEYS = {
    "name", "codepage", "env", "cwd", "stdin", "registry", "files", "mtimes",
    "copy", "args", "exit", "stdout", "stderr", "files_after",
    "absent_after", "registry_after", "registry_absent", "native", "wine", "wine32", "fifos",
    "skip", "todo", "registry_read_only", "registry_links", "smoke",
    "registry_codepage",
}
HIVE_FOLDERS = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}
FILE_KEYS = {"program", "case"}
# A program that does not end within this is stuck, not slow: the guard only
# keeps a hanging case from stopping the whole suite.
HANG_GUARD_SECONDS = 120
# The same for wine32, where a 32-bit start under an old qemu-i386 (7.2)
# takes most of a minute and a case may start several programs.
HANG_GUARD_SECONDS_32 = 900
# Passed through to every program when set: sanitizer settings of a
# sanitizer build.
PASS_THROUGH_ENV = ["ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"]
# Under qemu-i386 a Wine process now and then crashes in the emulator, which
# reports it (or the C library of the process's Unix side does) in the
# error stream the process inherited. The session's own processes are
# started with a log of their own, but one restarted later inherits a
# program's stream. Neither line can come from the programs under test
# (Windows programs, built without the C library's stack check), and a
# crash of the program itself shows in its exit code.
EMULATOR_CRASH_REPORT = re.compile(
    rb"^(qemu: uncaught target signal \d+ \([^)\n]*\) - core dumped"
    rb"|\*\*\* stack smashing detected \*\*\*: terminated)\r?\n", re.M)


REPEAT = re.compile(r"\{repeat:(\d+):([^{}])\}")


class CaseError(Exception):
    """A case that cannot be set up as written."""


# ------------------------------------------------------------ qbreg protocol

def escape_field(data, separator=b""):
    """ASCII field of qbreg's protocol for the given bytes."""
    if data == b"":
        return "-"
    if data == b"-":
        return "%2D"
    out = []
    for byte in data:
        if 0x21 <= byte <= 0x7E and byte != 0x25 and bytes([byte]) != separator:
            out.append(chr(byte))
        else:
            out.append("%%%02X" % byte)
    return "".join(out)


def unescape_field(field):
    if field == "-":
        return b""
    out = bytearray()
    i = 0
    while i < len(field):
        if field[i] == "%":
            out.append(int(field[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(ord(field[i]))
            i += 1
    return bytes(out)


def registry_value(kind, text, encoding):
    """A value in comparable form: bytes, int or list of bytes."""
    if kind in ("sz", "expand_sz"):
        return text.encode(encoding)
    if kind == "dword":
        return int(text)
    if kind == "binary":
        return bytes.fromhex(text)
    if kind == "multi_sz":
        return [entry.encode(encoding) for entry in text.split("|")] if text else []
    raise CaseError("unknown registry type %r" % kind)


def encode_set(key, name, kind, text, encoding):
    value = registry_value(kind, text, encoding)
    if kind in ("sz", "expand_sz"):
        data = escape_field(value)
    elif kind == "dword":
        data = str(value)
    elif kind == "binary":
        data = value.hex() or "-"
    else:
        data = "|".join(escape_field(entry, b"|") for entry in value) or "-"
    return "set %s %s %s %s" % (escape_field(key.encode(encoding)),
                                escape_field(name.encode(encoding)), kind, data)


def decode_get(answer):
    """qbreg's answer to get: (type, value) or None when absent."""
    if answer == "absent":
        return None
    kind, _, data = answer.partition(" ")
    if kind in ("sz", "expand_sz"):
        return kind, unescape_field(data)
    if kind == "dword" and data.isdigit():
        return kind, int(data)
    if kind == "multi_sz":
        return kind, [] if data == "-" else [unescape_field(e) for e in data.split("|")]
    return kind, b"" if data == "-" else bytes.fromhex(data)


def show_value(value, encoding):
    if value is None:
        return "absent"
    kind, data = value
    if isinstance(data, bytes):
        text = data.hex() if kind not in ("sz", "expand_sz") else \
            data.decode(encoding, "backslashreplace")
    elif isinstance(data, list):
        text = "|".join(e.decode(encoding, "backslashreplace") for e in data)
    else:
        text = str(data)
    return "%s %r" % (kind, text)


# ------------------------------------------------------------ backends

class Backend:
    """How programs are started: natively or through Wine."""

    def __init__(self, name, bin_dir, release_zip=None, fixtures_dir=None, prefix=None):
        # wine32 is Wine too (its cases take their [case.wine] tables, then
        # their [case.wine32] ones); only the loader and where the programs
        # come from differ.
        self.name = "wine" if name == "wine32" else name
        self.tables = ("wine", "wine32") if name == "wine32" else (name,)
        self.bin_dir = os.path.abspath(bin_dir)
        self.exe = ".exe" if self.name == "wine" else ""
        self.release_zip = release_zip
        self.loader = WINE_LOADER_32 if release_zip else WINE_LOADER
        # The fixtures of an x86_64 build run natively beside the 32-bit
        # programs under test.
        self.fixtures_dir = os.path.abspath(fixtures_dir or bin_dir)
        self.fixture_loader = WINE_LOADER if fixtures_dir else self.loader
        self.prefix = os.path.abspath(prefix) if prefix else \
            os.path.join(os.path.dirname(self.bin_dir), "wineprefix")
        self.hang_guard = HANG_GUARD_SECONDS_32 if release_zip else HANG_GUARD_SECONDS
        self.release = {}
        self.unpacked = None
        self.lock = None
        # Whether the shared (Wine) registry is known to hold nothing the
        # reset removes: so after a case whose check ended with the reset.
        self.registry_clean = False

    def program_path(self, program):
        if program in FIXTURES:
            return os.path.join(self.fixtures_dir, program + self.exe)
        if self.release_zip:
            if program not in self.release:
                raise CaseError("%s.exe is not in %s" % (program, self.release_zip))
            return self.release[program]
        return os.path.join(self.bin_dir, program + self.exe)

    def command(self, program):
        path = self.program_path(program)
        if self.name != "wine":
            return [path]
        return [self.fixture_loader if program in FIXTURES else self.loader, path]

    def unpack_release(self):
        """The release zip unpacked into a scratch folder: its .exe files by
        program name, wherever the zip puts them."""
        self.unpacked = temp_base()
        with zipfile.ZipFile(self.release_zip) as archive:
            archive.extractall(self.unpacked)
        for folder, _, names in os.walk(self.unpacked):
            for name in names:
                if name.lower().endswith(".exe"):
                    self.release[name[:-4].lower()] = os.path.join(folder, name)

    def start(self):
        if self.name != "wine":
            return
        # One suite at a time per prefix (the other tests of this build
        # share it, and a run by hand may): parallel runs would share (and
        # kill) one wineserver.
        self.lock = wine_prefix.lock(self.prefix)
        env = self.wine_env(dict(os.environ))
        # Raises PrefixFailed, which ends the run before its first case.
        wine_prefix.ensure(self.prefix, env, need_32=bool(self.release_zip))
        if self.release_zip:
            self.unpack_release()
        wine_prefix.start_session(env)

    def stop(self):
        if self.name != "wine":
            return
        if self.lock is None:
            return
        wine_prefix.end_session(self.wine_env(dict(os.environ)))
        self.lock.close()
        if self.unpacked:
            shutil.rmtree(self.unpacked, ignore_errors=True)

    def wine_env(self, env):
        return wine_prefix.environment(env, self.prefix)

    def decode_output(self, data, encoding):
        if self.name == "wine":
            # A Windows program writes its console text in the code page,
            # with text-mode line ends.
            return data.decode(encoding, "backslashreplace").replace("\r\n", "\n")
        return data.decode("utf-8", "backslashreplace")


# ------------------------------------------------------------ one case

class Case:
    def __init__(self, backend, program, case_data, root, scratch, number):
        self.backend = backend
        self.program = program
        self.case_data = case_data
        self.root = root
        self.codepage = case_data.get("codepage", 1252)
        if self.codepage not in ENCODINGS:
            raise CaseError("codepage must be 932 or 1252")
        self.encoding = ENCODINGS[self.codepage]
        windows_root = "Z:" + root.replace("/", "\\")
        # The Windows directory, where a bare INI name is looked for: one per
        # case natively, the prefix's own under Wine (shared, so the files a
        # case puts there are removed after it).
        if backend.name == "wine":
            self.windir = os.path.join(backend.prefix, "drive_c", "windows")
        else:
            self.windir = os.path.join(scratch, "windows%d" % number)
        self.windir_files = []
        self.places = {
            "{root}": windows_root,
            "{root_lc}": windows_root.lower(),
            "{root_fwd}": windows_root.lower().replace("\\", "/"),
            "{root_short}": root_short(windows_root),
            "{unix_root}": root,
            "{bin}": "Z:" + backend.bin_dir.replace("/", "\\"),
            "{exe}": backend.exe,
            "{windir}": self.windir,
            # Word 0 as the program receives it: the path it was started by.
            "{program}": (backend.command(program)[-1] if backend.name != "wine" else
                          "Z:" + backend.command(program)[-1].replace("/", "\\")),
        }
        self.env = self.base_env(scratch, number)

    def fill(self, value):
        """Placeholders replaced in a string, or in every string of a list
        or table (keys included)."""
        if isinstance(value, str):
            value = REPEAT.sub(lambda m: m.group(2) * int(m.group(1)), value)
            for place, text in self.places.items():
                value = value.replace(place, text)
            return value
        if isinstance(value, list):
            return [self.fill(item) for item in value]
        if isinstance(value, dict):
            return {self.fill(k): self.fill(v) for k, v in value.items()}
        return value

    def get(self, key, default=None):
        return self.fill(self.case_data.get(key, default))

    def base_env(self, scratch, number):
        locale = LOCALES[self.codepage]
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", "/tmp"),
            "LC_ALL": locale,
            "LANG": locale,
        }
        for name in PASS_THROUGH_ENV:
            if name in os.environ:
                env[name] = os.environ[name]
        if self.backend.name == "wine":
            self.backend.wine_env(env)
            env["QUILLBAY_MESSAGE_BOX"] = "stderr"
        else:
            registry = os.path.join(scratch, "registry%d" % number)
            os.makedirs(registry)
            os.makedirs(self.windir)
            env["QUILLBAY_REGISTRY"] = registry
            env["QUILLBAY_WINDIR"] = self.windir
            env["QUILLBAY_CODEPAGE"] = str(self.codepage)
        return env

    def path(self, relative):
        return os.path.join(self.root, relative).encode("utf-8")

    def content(self, value):
        """Bytes of a file text: a string in the case's code page, or a
        table { hex = "..." } for bytes that no text can spell."""
        if isinstance(value, dict):
            if set(value) != {"hex"}:
                raise CaseError("a file table holds only hex")
            return bytes.fromhex(value["hex"].replace(" ", ""))
        try:
            return value.encode(self.encoding)
        except UnicodeEncodeError as error:
            raise CaseError("text not in code page %d: %s" % (self.codepage, error))

    # ---- set-up

    def make_files(self):
        os.makedirs(self.root)
        for name, text in self.get("files", {}).items():
            path = self.path(name)
            if name.endswith("/"):
                os.makedirs(path, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if name.startswith(self.windir + "/"):
                self.windir_files.append(path)
            with open(path, "wb") as out:
                out.write(self.content(text))
        for name in self.get("fifos", []):
            path = self.path(name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            os.mkfifo(path)
        for name, program in self.get("copy", {}).items():
            path = self.path(name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            source = self.backend.program_path(program)
            if not os.path.exists(source):
                raise CaseError("no built program %s to copy" % source)
            shutil.copy2(source, path)
        for name, seconds in self.get("mtimes", {}).items():
            os.utime(self.path(name), (seconds, seconds))

    def remove_windir_files(self):
        for path in self.windir_files:
            if os.path.lexists(path):
                os.remove(path)

    def qbreg(self, commands, env=None):
        """Runs qbreg commands in one process; returns its answer lines.
        A run that Wine failed to start (see failed_wine_start; qbreg itself
        always says why it failed) is made once more: its commands give the
        same result when repeated."""
        for _ in range(2):
            code, out, err = run_process(self.backend.command("qbreg"),
                                         ("\n".join(commands) + "\n").encode("ascii"),
                                         env or self.env, self.root, self.backend.hang_guard)
            if not failed_wine_start(self.backend, {"exit": 0}, (code, out, err)):
                break
        out = out.decode("ascii", "replace")
        if code != 0:
            raise CaseError("qbreg failed (exit %s): %s" % (
                code, err.decode("ascii", "replace").strip() or out.strip()))
        return out.splitlines()

    def set_registry(self):
        entries = self.get("registry", [])
        # Under Wine every program start counts (most of a minute with
        # wine32): a registry known to be reset needs no call when there is
        # nothing to set.
        clean, self.backend.registry_clean = self.backend.registry_clean, False
        if clean and not entries:
            return
        # The keys and values are set in the registry code page, by default
        # the case's own: another one spells names the program's code page
        # cannot (U+00A5 as a key name for a program in code page 932).
        codepage = self.registry_codepage()
        env = self.code_page_env(codepage)
        commands = list(RESET_COMMANDS)
        for entry in entries:
            if len(entry) != 4:
                raise CaseError("a registry entry is [key, name, type, data]")
            commands.append(encode_set(*entry, ENCODINGS[codepage]))
        try:
            self.qbreg(commands, env)
        except CaseError:
            # Keys left by an interrupted run in the other code page may
            # have names this one cannot spell: remove them in theirs.
            other = 932 if codepage == 1252 else 1252
            self.qbreg(RESET_COMMANDS, self.code_page_env(other))
            self.qbreg(commands, env)

    def registry_codepage(self):
        codepage = self.case_data.get("registry_codepage", self.codepage)
        if codepage not in ENCODINGS:
            raise CaseError("registry_codepage must be 932 or 1252")
        return codepage

    def key_folder(self, key):
        """The folder of a key in the native registry tree (plain names
        only: no name that the tree escapes)."""
        hive, _, path = key.partition("\\")
        names = [name for name in path.split("\\") if name]
        if hive not in HIVE_FOLDERS or any(
                "%" in name or "/" in name or name.startswith(".") for name in names):
            raise CaseError("no plain registry key: %s" % key)
        return os.path.join(self.env["QUILLBAY_REGISTRY"], HIVE_FOLDERS[hive], *names)

    def make_native_registry_changes(self):
        """Read-only keys and links inside the registry tree, which only the
        native tree can hold: a case that uses them skips Wine."""
        read_only = self.get("registry_read_only", [])
        links = self.get("registry_links", [])
        if not read_only and not links:
            return
        if self.backend.name == "wine":
            raise CaseError("registry_read_only and registry_links are native only")
        for key in read_only:
            os.chmod(self.key_folder(key), 0o555)
        for key, target in links:
            folder = self.key_folder(key)
            os.makedirs(os.path.dirname(folder), exist_ok=True)
            os.symlink(os.path.join(self.root, target), folder)

    def undo_native_registry_changes(self):
        """Makes the read-only keys writable again, so that the checks and
        the cleanup after the case can reach them."""
        for key in self.get("registry_read_only", []):
            os.chmod(self.key_folder(key), 0o755)

    def code_page_env(self, codepage):
        env = dict(self.env)
        env["LC_ALL"] = env["LANG"] = LOCALES[codepage]
        if "QUILLBAY_CODEPAGE" in env:
            env["QUILLBAY_CODEPAGE"] = str(codepage)
        return env

    # ---- the run

    def run(self):
        args = self.get("args", [])
        env = dict(self.env)
        for name, value in self.get("env", {}).items():
            env[name] = value
        cwd = os.path.join(self.root, self.get("cwd", ""))
        stdin = self.get("stdin", "").encode(self.encoding)
        command = self.backend.command(self.program) + [a.encode("utf-8") for a in args]
        code, out, err = run_process(command, stdin, env, cwd, self.backend.hang_guard)
        if self.backend.release_zip:
            err = EMULATOR_CRASH_REPORT.sub(b"", err)
        return code, out, err

    # ---- checks: each returns a list of differences

    def check_result(self, result):
        problems = []
        code, outputs = result[0], {"stdout": result[1], "stderr": result[2]}
        expected_exit = self.case_data["exit"]
        if code != expected_exit:
            got = "killed by signal %d" % -code if code < 0 else code
            problems.append("exit code: expected %s, got %s" % (expected_exit, got))
        for stream in ("stdout", "stderr"):
            expected = self.get(stream, "")
            got = self.backend.decode_output(outputs[stream], self.encoding)
            if got != expected:
                problems.append("%s: expected %r, got %r" % (stream, expected, got))
        return problems

    def check_files(self):
        problems = []
        for name, text in self.get("files_after", {}).items():
            path = self.path(name)
            if name.endswith("/"):
                if not os.path.isdir(path):
                    problems.append("%s: directory missing" % name)
                continue
            if not os.path.isfile(path):
                problems.append("%s: file missing" % name)
                continue
            with open(path, "rb") as f:
                got = f.read()
            expected = self.content(text)
            if got != expected:
                problems.append(describe_bytes(name, expected, got))
        for name in self.get("absent_after", []):
            if os.path.lexists(self.path(name)):
                problems.append("%s: exists but must not" % name)
        return problems

    def check_registry(self):
        commands, wanted = [], []
        for entry in self.get("registry_after", []):
            if len(entry) != 4:
                raise CaseError("a registry_after entry is [key, name, type, data]")
            key, name, kind, text = entry
            commands.append("get %s %s" % (escape_field(key.encode(self.encoding)),
                                           escape_field(name.encode(self.encoding))))
            wanted.append(("value", entry, (kind, registry_value(kind, text, self.encoding))))
        for entry in self.get("registry_absent", []):
            if isinstance(entry, str):
                commands.append("exists " + escape_field(entry.encode(self.encoding)))
                wanted.append(("key", entry, "no"))
            elif len(entry) == 2:
                commands.append("get %s %s" % (escape_field(entry[0].encode(self.encoding)),
                                               escape_field(entry[1].encode(self.encoding))))
                wanted.append(("value", entry, None))
            else:
                raise CaseError("a registry_absent entry is a key or [key, name]")
        if not commands:
            return []  # the next case's set-up resets the registry
        # The case's keys go in the code page they were set in, which can
        # spell their names; the next case then starts from a clean registry.
        if self.registry_codepage() == self.codepage:
            answers = self.qbreg(commands + RESET_COMMANDS)
        else:
            answers = self.qbreg(commands)
            self.qbreg(RESET_COMMANDS, self.code_page_env(self.registry_codepage()))
        self.backend.registry_clean = self.backend.name == "wine"
        if len(answers) != len(commands):
            raise CaseError("qbreg answered %d of %d questions" % (len(answers), len(commands)))
        problems = []
        for (what, entry, expected), answer in zip(wanted, answers):
            if what == "key":
                if answer != expected:
                    problems.append("registry key %s: exists but must not" % entry)
                continue
            got = decode_get(answer)
            if got != expected:
                problems.append("registry %s [%s]: expected %s, got %s" % (
                    entry[0], entry[1], show_value(expected, self.encoding),
                    show_value(got, self.encoding)))
        return problems


class HangAlarm(Exception):
    pass


def on_hang_alarm(signum, frame):
    raise HangAlarm()


def run_process(command, stdin, env, cwd, hang_guard=HANG_GUARD_SECONDS):
    """Runs a program to its end: (exit code, stdout bytes, stderr bytes).

    The streams are files, not pipes: under Wine the first program of a
    session starts helper processes (wineserver, winedevice) that inherit
    the program's handles and outlive it, and a pipe would then never reach
    its end."""
    env = {k: v.encode("utf-8") if isinstance(v, str) else v for k, v in env.items()}
    with tempfile.TemporaryFile() as given, tempfile.TemporaryFile() as out, \
            tempfile.TemporaryFile() as err:
        given.write(stdin)
        given.seek(0)
        process = subprocess.Popen(command, stdin=given, stdout=out, stderr=err,
                                   env=env, cwd=cwd.encode("utf-8"))
        # A blocking wait under an alarm: Popen.wait(timeout) would poll
        # with sleeps and cost more than a native case itself.
        signal.signal(signal.SIGALRM, on_hang_alarm)
        signal.alarm(hang_guard)
        try:
            code = process.wait()
        except HangAlarm:
            process.kill()
            process.wait()
            raise CaseError("%s did not end within %d s" % (
                " ".join(os.fsdecode(word) for word in command)[:200], hang_guard))
        finally:
            signal.alarm(0)
        out.seek(0)
        err.seek(0)
        return code, out.read(), err.read()


def describe_bytes(name, expected, got):
    """A file difference with the bytes around the first mismatch."""
    at = next((i for i, (a, b) in enumerate(zip(expected, got)) if a != b),
              min(len(expected), len(got)))
    start = max(0, at - 16)
    return ("%s: contents differ at byte %d (expected %d bytes, got %d)\n"
            "      expected: %r\n      got:      %r" % (
                name, at, len(expected), len(got),
                expected[start:at + 48], got[start:at + 48]))


# ------------------------------------------------------------ the suite

BACKEND_TABLES = ("native", "wine", "wine32")


def merged_case(case, tables):
    """The case with the overrides of these backend tables applied, in
    order."""
    case_data = {k: v for k, v in case.items() if k not in BACKEND_TABLES}
    for table in tables:
        case_data.update(case.get(table, {}))
    return case_data


def check_format(file_name, data):
    problems = []
    unknown = set(data) - FILE_KEYS
    if unknown:
        problems.append("unknown top-level keys %s" % sorted(unknown))
    if not isinstance(data.get("program"), str):
        problems.append("no program named")
    for case in data.get("case", []):
        name = case.get("name", "?")
        unknown = set(case) - CASE_KEYS
        for backend in BACKEND_TABLES:
            unknown |= set(case.get(backend, {})) - CASE_KEYS
        if unknown:
            problems.append("case %r: unknown keys %s" % (name, sorted(unknown)))
        if "name" not in case:
            problems.append("a case without a name")
        if "exit" not in case:
            problems.append("case %r: no expected exit code" % name)
        if not isinstance(case.get("smoke", False), bool):
            problems.append("case %r: smoke is true or false" % name)
        if any("smoke" in case.get(backend, {}) for backend in BACKEND_TABLES):
            problems.append("case %r: smoke marks the whole case, not one backend" % name)
    return ["%s: %s" % (file_name, p) for p in problems]


# A name that is a short name of its own on both backends: one to eight
# characters, optionally a dot and one to three more, none of them upper
# case, blank or beyond ASCII.
SHORT_OWN_NAME = re.compile(r"[a-z0-9_-]{1,8}(\.[a-z0-9_-]{1,3})?")


def root_short(windows_root):
    """The case root in short names, lower-cased. Every component of a case
    root is chosen to be its own short name (temp_base), so that form is the
    root itself on every backend."""
    parts = windows_root.lower().split("\\")
    if not all(SHORT_OWN_NAME.fullmatch(part) for part in parts[1:]):
        raise CaseError("the case root %s has a component that is no short "
                        "name of its own" % windows_root)
    return "\\".join(parts)


def temp_base():
    """A scratch directory whose path has no upper case, blanks or non-ASCII,
    so that case roots lower-case to themselves after the drive letter, and
    whose every component is an 8.3 name, so that the roots are their own
    short forms ({root_short}). The extension .qbs marks it as ours."""
    parent = tempfile.gettempdir()
    if not all(SHORT_OWN_NAME.fullmatch(part) for part in parent.split("/")[1:]):
        parent = "/tmp"
    return tempfile.mkdtemp(prefix="", suffix=".qbs", dir=parent)


def run_suite(options, backend):
    counts = {"passed": 0, "failed": 0, "skipped": 0, "todo": 0}
    scratch = temp_base()
    number = 0
    try:
        for file_name in options.files:
            label = os.path.basename(file_name)
            try:
                with open(file_name, "rb") as f:
                    data = tomllib.load(f)
            except (OSError, tomllib.TOMLDecodeError) as error:
                print("FAIL %s: cannot be read: %s" % (label, error))
                counts["failed"] += 1
                continue
            problems = check_format(label, data)
            if problems:
                for problem in problems:
                    print("FAIL " + problem)
                counts["failed"] += 1
                continue
            for case in data.get("case", []):
                title = "%s: %s" % (label, case["name"])
                if options.filter and options.filter not in title:
                    continue
                if options.smoke and not case.get("smoke"):
                    continue
                number += 1
                case_data = merged_case(case, backend.tables)
                if "skip" in case_data:
                    print("SKIP %s (%s)" % (title, case_data["skip"]))
                    counts["skipped"] += 1
                    continue
                root = os.path.join(scratch, "case%d" % number)
                try:
                    problems = run_case(backend, data["program"], case_data, root, scratch, number)
                except WineStartFailed:
                    # Once more from a fresh root; a second such run fails.
                    print("RETRY %s: Wine failed before or beside the program (ended "
                          "with 1 and no output, or lost its wineserver)" % title)
                    try:
                        problems = run_case(backend, data["program"], case_data,
                                            os.path.join(scratch, "rtry%d" % number),
                                            scratch, number)
                    except WineStartFailed:
                        problems = ["Wine failed twice before or beside the program: "
                                    "it did not start, failed silently or lost its "
                                    "wineserver"]
                todo = case_data.get("todo")
                if todo and problems:
                    print("TODO %s (%s)" % (title, todo))
                    if options.verbose:
                        for problem in problems:
                            print("  " + problem)
                    counts["todo"] += 1
                elif todo:
                    print("FAIL %s\n  passes now: remove its todo mark (%s)" % (title, todo))
                    counts["failed"] += 1
                elif problems:
                    print("FAIL %s" % title)
                    for problem in problems:
                        print("  " + problem)
                    counts["failed"] += 1
                else:
                    if options.verbose:
                        print("ok   %s" % title)
                    counts["passed"] += 1
    finally:
        if options.keep:
            print("case roots kept in %s" % scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    return counts


class WineStartFailed(Exception):
    pass


def failed_wine_start(backend, case_data, result):
    """Whether a run under Wine failed in Wine itself rather than in the
    program: on a loaded machine Wine now and then ends with 1 and prints
    nothing before the program runs, and under an emulated i386 a Wine
    client now and then loses its connection to the wineserver ("wine client
    error"). Such a run says nothing about the program."""
    code, out, err = result
    if backend.name != "wine":  # the 32-bit backend too
        return False
    if b"wine client error" in err:
        return True
    return code == 1 and not out and not err and case_data.get("exit") != 1


def run_case(backend, program, case_data, root, scratch, number):
    case = None
    try:
        case = Case(backend, program, case_data, root, scratch, number)
        case.make_files()
        case.set_registry()
        case.make_native_registry_changes()
        try:
            result = case.run()
        finally:
            case.undo_native_registry_changes()
        if failed_wine_start(backend, case_data, result):
            raise WineStartFailed()
        return case.check_result(result) + case.check_files() + case.check_registry()
    except CaseError as error:
        return [str(error)]
    except (OSError, ValueError, TypeError, KeyError) as error:
        return ["cannot run the case as written: %s: %s" % (type(error).__name__, error)]
    finally:
        if case is not None:
            case.remove_windir_files()


def wine_missing(backend):
    """Why this backend cannot run here, or None."""
    loader = {"wine": WINE_LOADER, "wine32": WINE_LOADER_32}.get(backend)
    if loader is None:
        return None
    if not os.path.exists(loader):
        return "%s not found" % loader
    if backend == "wine32" and not wine_prefix.loader_runs(loader):
        return ("%s does not run: i386 code cannot run here "
                "(tools/enable-i386.sh makes it run)" % loader)
    return None


def started_backend(options):
    """The backend options name, started; None when its Wine prefix cannot
    work (the one line that says why is printed)."""
    backend = Backend(options.backend, options.bin, options.zip, options.fixtures,
                      options.prefix)
    try:
        backend.start()
    except wine_prefix.PrefixFailed as failure:
        print(failure)
        backend.stop()
        return None
    return backend


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--backend", choices=("native", "wine", "wine32"), required=True)
    parser.add_argument("--bin", required=True, help="directory of the built programs")
    parser.add_argument("--zip", help="wine32: the release zip whose programs run")
    parser.add_argument("--fixtures", help="wine32: the bin folder of an x86_64 build, "
                        "whose fixtures run natively (default: --bin)")
    parser.add_argument("--prefix", help="the Wine prefix (default: wineprefix in the build)")
    parser.add_argument("--smoke", action="store_true",
                        help="run only the cases marked smoke (a quick subset)")
    parser.add_argument("--filter", help="run only cases whose 'file: name' holds this")
    parser.add_argument("--keep", action="store_true", help="keep the case roots")
    parser.add_argument("--verbose", action="store_true", help="list passing cases too")
    parser.add_argument("files", nargs="+")
    options = parser.parse_args()
    # Each line as it comes, also into a pipe: a wine32 run takes minutes.
    sys.stdout.reconfigure(line_buffering=True)

    if options.backend == "wine32":
        if not options.zip or not os.path.isfile(options.zip):
            parser.error("--backend wine32 needs --zip, the packed release (made by "
                         "cmake -DBUILD_DIR=<i686 build> -P cmake/package_win32.cmake)")
    missing = wine_missing(options.backend)
    if missing:
        in_ci = os.environ.get("CI", "").lower() == "true"
        print("%s: the Wine scenarios %s" % (
            missing, "cannot run (CI requires them)" if in_ci else "are skipped"))
        return 1 if in_ci else SKIP_EXIT

    backend = started_backend(options)
    if backend is None:
        return 1
    try:
        counts = run_suite(options, backend)
    finally:
        backend.stop()
    line = "%d passed, %d failed" % (counts["passed"], counts["failed"])
    if counts["skipped"]:
        line += ", %d skipped" % counts["skipped"]
    if counts["todo"]:
        line += ", %d todo" % counts["todo"]
    print(line)
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
