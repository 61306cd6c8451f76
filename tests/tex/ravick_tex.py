#!/usr/bin/env python3
"""Real TeX runs through ravick: TeX Live's pdftex and latex on small
documents, each in a fresh directory with its own registry and macro folder.

    ravick_tex.py --backend native|wine --bin <build>/bin [--japanese]
    ravick_tex.py --backend wine32 --bin <i686 build>/bin --zip <release zip>
                  [--fixtures <x86_64 build>/bin] [--prefix <prefix>] [--japanese]

Every case runs natively: a clean document, labels that need a second run,
an error answered with e (the engine starts tavlet through TEXEDIT) and with
x, and the format's own program found beside the engine. Under Wine the
engine is the Unix TeX engine behind a Windows stand-in (fake_engine with
FAKE_ENGINE_PASS, and wine_engine.sh); a Unix engine cannot run TEXEDIT's
Windows command, so the e answer is the one case left out there. wine32
runs the shipped 32-bit ravick and tavlet from the release zip under Wine's
WoW64, as 64-bit Windows runs them, with the fixtures (qbreg, fake_engine)
of --fixtures, as the scenario runner does (tests/scenarios).

With --japanese the Japanese engines run instead, under code page 932 with
the names people use: a document 表.tex in a folder ソフト, with Japanese
text. upLaTeX is asked for as euptex with &uplatex and pLaTeX as eptex with
&platex, so the format's own program (uplatex, platex) runs.

A missing TeX installation is a failure, not a skip. Exit code 0 only when
every case passed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "scenarios"))
# Where a program comes from and how it starts, natively, under Wine, or
# from the release zip under WoW64: the scenario runner's backends.
from run_scenarios import started_backend, wine_missing  # noqa: E402  (tests/scenarios)

HERE = os.path.dirname(os.path.abspath(__file__))
ENGINE = "/usr/bin/pdftex"
FORMAT_PROGRAM = "/usr/bin/latex"
JAPANESE_PROGRAMS = ["/usr/bin/euptex", "/usr/bin/uplatex", "/usr/bin/eptex", "/usr/bin/platex"]
JAPANESE_FOLDER = "ソフト"
JAPANESE_SOURCE = "表.tex"
# The engines and format programs behind the Windows stand-ins under Wine.
WINE_ENGINES = ["pdftex", "latex", "euptex", "uplatex", "eptex", "platex"]
MACRO_CONFIG = "HKCU\\Software\\Corve_Macro\\Quillbay\\MacroConfig"
GUARD_SECONDS = 300

CLEAN = r"""\documentclass{article}
\begin{document}
Hello.
\end{document}
"""
LABELS = r"""\documentclass{article}
\begin{document}
\section{One}\label{one}
See section~\ref{one}.
\end{document}
"""
# The undefined control sequence stands on line 4.
UNDEFINED = r"""\documentclass{article}
\begin{document}
Hello.
\undefinedcommand
\end{document}
"""


# The Japanese documents: a Japanese section title and text, in UTF-8 as
# both engines read it here. The undefined control sequence stands on line 5.
JAPANESE_LABELS = r"""\documentclass{%s}
\begin{document}
\section{表と能}\label{one}
ソフトの説明は第~\ref{one}~節にある。
\end{document}
"""
JAPANESE_UNDEFINED = r"""\documentclass{%s}
\begin{document}
\section{表と能}
ソフトの説明。
\undefinedcommand
\end{document}
"""


class Run:
    """One case: a fresh directory with doc/, macro/ (tavlet in its tools
    folder) and a registry whose MacroDir names macro/. A Japanese case
    runs under code page 932 and keeps its document in ソフト/."""

    def __init__(self, backend, name, japanese=False):
        self.backend = backend
        self.root = tempfile.mkdtemp(prefix="qbtex-")
        self.name = name
        self.doc = os.path.join(self.root, JAPANESE_FOLDER if japanese else "doc")
        self.macro = os.path.join(self.root, "macro")
        os.makedirs(self.doc)
        os.makedirs(os.path.join(self.macro, "tools"))
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", "/tmp"),
            "LC_ALL": "en_US.UTF-8",
            "LANG": "en_US.UTF-8",
        }
        if japanese:
            # Wine's code page, 932, follows the locale.
            self.env["LC_ALL"] = self.env["LANG"] = "ja_JP.UTF-8"
        if backend.name == "native":
            self.env["QUILLBAY_REGISTRY"] = os.path.join(self.root, "registry")
            self.env["QUILLBAY_WINDIR"] = os.path.join(self.root, "windows")
            self.env["QUILLBAY_CODEPAGE"] = "932" if japanese else "1252"
            os.makedirs(self.env["QUILLBAY_REGISTRY"])
            os.makedirs(self.env["QUILLBAY_WINDIR"])
            # /bin/sh runs the engine's edit command: a native macro folder
            # and forward slashes make "<macro>/tools/tavlet" a command it
            # can run.
            self.env["KSH_NEC_WIN95"] = "1"
            macro_dir = self.macro
        else:
            backend.wine_env(self.env)
            macro_dir = self.windows(self.macro)
        shutil.copy2(backend.program_path("tavlet"),
                     os.path.join(self.macro, "tools", "tavlet" + backend.exe))
        self.qbreg("delete-tree HKCU\\Software\\Corve_Macro\nset %s MacroDir sz %s\n" % (MACRO_CONFIG, macro_dir))

    @staticmethod
    def windows(path):
        return "Z:" + path.replace("/", "\\")

    def command(self, program):
        return self.backend.command(program)

    def run(self, command, stdin=b""):
        """Runs to the end with files for the streams (Wine's helper
        processes would hold pipes open); returns (code, stdout, stderr)."""
        with tempfile.TemporaryFile() as given, tempfile.TemporaryFile() as out, \
                tempfile.TemporaryFile() as err:
            given.write(stdin)
            given.seek(0)
            code = subprocess.run(command, stdin=given, stdout=out, stderr=err,
                                  env=self.env, cwd=self.root, timeout=GUARD_SECONDS,
                                  check=False).returncode
            out.seek(0)
            err.seek(0)
            return code, out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace")

    def qbreg(self, commands):
        code, out, err = self.run(self.command("qbreg"), commands.encode())
        if code != 0:
            raise RuntimeError("qbreg failed: %s %s" % (out, err))

    def write(self, name, text):
        with open(os.path.join(self.doc, name), "w") as f:
            f.write(text)

    def read(self, path):
        try:
            with open(path, "rb") as f:
                return f.read().decode("latin-1")
        except FileNotFoundError:
            return None

    def ravick(self, virtex, format_opt, source, stdin=b""):
        return self.run(self.command("ravick") + [virtex, format_opt, source], stdin)

    def status(self):
        """The status file as {key: value}, None when it was never written."""
        text = self.read(os.path.join(self.macro, "dyndata.ini"))
        if text is None:
            return None
        values = {}
        for line in text.splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                values[key] = value
        return values

    def source(self, name):
        path = os.path.join(self.doc, name)
        return path if self.backend.name == "native" else self.windows(path)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def expect(problems, what, expected, got):
    if expected != got:
        problems.append("%s: expected %r, got %r" % (what, expected, got))


def expect_run(problems, run, result, exit_code):
    code, out, err = result
    expect(problems, "exit code", exit_code, code)
    status = run.status() or {}
    expect(problems, "return_virtex", str(exit_code), status.get("return_virtex"))
    if problems:
        problems.append("engine output tail: %s" % out[-600:].replace("\n", " | "))
        if err:
            problems.append("stderr: %s" % err[-600:])


# ------------------------------------------------------------ cases

def case_clean(run, engine_dir):
    """A clean LaTeX document: 0."""
    problems = []
    run.write("paper.tex", CLEAN)
    expect_run(problems, run, run.ravick(engine_dir + "pdftex", "&latex", run.source("paper.tex")), 0)
    return problems


def case_labels(run, engine_dir):
    """\\label and \\ref: the first run asks for another (1), the second is clean (0)."""
    problems = []
    run.write("paper.tex", LABELS)
    expect_run(problems, run, run.ravick(engine_dir + "pdftex", "&latex", run.source("paper.tex")), 1)
    if not problems:
        expect_run(problems, run, run.ravick(engine_dir + "pdftex", "&latex", run.source("paper.tex")), 0)
    return problems


def case_edit(run, engine_dir):
    """An error answered with e: tavlet records file and line, then 2.

    The engine starts tavlet through TEXEDIT; it writes the file and the
    line with Exec_Flag 0, and the log's "? e" gives 2."""
    problems = []
    run.write("paper.tex", UNDEFINED)
    expect_run(problems, run, run.ravick(engine_dir + "pdftex", "&latex", run.source("paper.tex"), b"e\n"), 2)
    status = run.status() or {}
    expect(problems, "Error_FileName", os.path.join(run.doc, "paper.tex").replace("/", "\\"),
           status.get("Error_FileName"))
    expect(problems, "Error_Line", "4", status.get("Error_Line"))
    expect(problems, "Exec_Flag", "0", status.get("Exec_Flag"))
    return problems


def case_exit(run, engine_dir):
    """The same error answered with x: 4, and tavlet never ran."""
    problems = []
    run.write("paper.tex", UNDEFINED)
    expect_run(problems, run, run.ravick(engine_dir + "pdftex", "&latex", run.source("paper.tex"), b"x\n"), 4)
    status = run.status() or {}
    expect(problems, "Exec_Flag", None, status.get("Exec_Flag"))
    return problems


def case_format_program(run, engine_dir):
    """pdftex with &latex and latex beside it: latex runs without &latex.

    TeX's first input line, logged after "**", is the source name alone."""
    problems = []
    run.write("paper.tex", CLEAN)
    expect_run(problems, run, run.ravick(engine_dir + "pdftex", "&latex", run.source("paper.tex")), 0)
    log = run.read(os.path.join(run.doc, "paper.log")) or ""
    first_line = next((line for line in log.splitlines() if line.startswith("**")), None)
    expect(problems, "first input line", "**" + os.path.join(run.doc, "paper.tex").lower(), first_line)
    return problems


NATIVE_CASES = [case_clean, case_labels, case_edit, case_exit, case_format_program]
WINE_CASES = [case_clean, case_labels, case_exit, case_format_program]


# ------------------------------------------------------------ Japanese engines

def japanese_labels(engine, format_opt, document_class):
    def case(run, engine_dir):
        problems = []
        run.write(JAPANESE_SOURCE, JAPANESE_LABELS % document_class)
        source = run.source(JAPANESE_SOURCE)
        expect_run(problems, run, run.ravick(engine_dir + engine, format_opt, source), 1)
        if not problems:
            expect_run(problems, run, run.ravick(engine_dir + engine, format_opt, source), 0)
        # The format's own program ran: TeX's first input line, logged after
        # "**", is the source name alone, with no format option before it.
        log = open(os.path.join(run.doc, os.path.splitext(JAPANESE_SOURCE)[0] + ".log"), "rb").read().decode("utf-8", "replace")
        first_line = next((line for line in log.splitlines() if line.startswith("**")), None)
        expect(problems, "first input line", "**" + os.path.join(run.doc, JAPANESE_SOURCE),
               first_line)
        return problems
    case.__doc__ = "%s %s: \\label in 表.tex needs another run (1), then 0." % (engine, format_opt)
    return case


def japanese_edit(engine, format_opt, document_class):
    def case(run, engine_dir):
        problems = []
        run.write(JAPANESE_SOURCE, JAPANESE_UNDEFINED % document_class)
        source = run.source(JAPANESE_SOURCE)
        expect_run(problems, run, run.ravick(engine_dir + engine, format_opt, source, b"e\n"), 2)
        status = run.status() or {}
        # tavlet lowers the name and writes it with backslashes, in the
        # bytes of code page 932 (the status file is read here as latin-1).
        name = os.path.join(run.doc, JAPANESE_SOURCE).replace("/", "\\")
        recorded = status.get("Error_FileName") or ""
        if format_opt == "&platex":
            # TeX Live's pLaTeX format keeps its text in EUC-JP and hands
            # the edit command the name in those bytes, which no UTF-8
            # reading of a Unix word (Wine's, or ours) turns into the name:
            # the Japanese characters arrive as '?'. The rest must hold.
            head = os.path.dirname(run.doc).replace("/", "\\") + "\\"
            if not (recorded.startswith(head) and recorded.endswith(".tex")
                    and "?" in recorded[len(head):]):
                problems.append("Error_FileName: expected %r, '?' for each Japanese character"
                                " and .tex, got %r" % (head, recorded))
        else:
            expect(problems, "Error_FileName", name.encode("cp932").decode("latin-1"), recorded)
        expect(problems, "Error_Line", "5", status.get("Error_Line"))
        expect(problems, "Exec_Flag", "0", status.get("Exec_Flag"))
        return problems
    case.__doc__ = "%s %s: an error in 表.tex answered with e: 2, its name and line recorded." % (
        engine, format_opt)
    return case


def japanese_exit(engine, format_opt, document_class):
    def case(run, engine_dir):
        problems = []
        run.write(JAPANESE_SOURCE, JAPANESE_UNDEFINED % document_class)
        source = run.source(JAPANESE_SOURCE)
        expect_run(problems, run, run.ravick(engine_dir + engine, format_opt, source, b"x\n"), 4)
        status = run.status() or {}
        expect(problems, "Exec_Flag", None, status.get("Exec_Flag"))
        return problems
    case.__doc__ = "%s %s: the same error answered with x: 4." % (engine, format_opt)
    return case


def japanese_cases(native):
    """The Japanese cases; under Wine without the e answer, as for pdfLaTeX."""
    makers = (japanese_labels, japanese_edit, japanese_exit) if native else \
        (japanese_labels, japanese_exit)
    cases = []
    for engine, format_opt, document_class in (("euptex", "&uplatex", "ujarticle"),
                                               ("eptex", "&platex", "jarticle")):
        for make in makers:
            case = make(engine, format_opt, document_class)
            case.__name__ = "%s_%s" % (format_opt[1:], make.__name__.split("_")[1])
            cases.append(case)
    return cases


def wine_engine_dir(run):
    """A Windows engine folder: each engine and format program is
    fake_engine, which passes the run on to the Debian program of its name
    and waits for it."""
    folder = os.path.join(run.root, "texbin")
    os.makedirs(folder)
    for name in WINE_ENGINES:
        shutil.copy2(run.backend.program_path("fake_engine"), os.path.join(folder, name + ".exe"))
    # Named .exe so that cmd.exe starts it as a program; Wine runs it as
    # the Unix script it is.
    shutil.copy2(os.path.join(HERE, "wine_engine.sh"), os.path.join(folder, "unix_engine.exe"))
    run.env["FAKE_ENGINE_PASS"] = Run.windows(os.path.join(folder, "unix_engine.exe"))
    return Run.windows(folder) + "\\"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--backend", choices=["native", "wine", "wine32"], required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--zip", help="wine32: the release zip whose ravick and tavlet run")
    parser.add_argument("--fixtures", help="wine32: the bin folder of an x86_64 build, "
                        "whose fixtures run natively (default: --bin)")
    parser.add_argument("--prefix", help="the Wine prefix (default: wineprefix in the build)")
    parser.add_argument("--japanese", action="store_true",
                        help="run upLaTeX and pLaTeX under code page 932")
    options = parser.parse_args()
    if options.backend == "wine32" and not (options.zip and os.path.isfile(options.zip)):
        parser.error("--backend wine32 needs --zip, the packed release")

    needed = JAPANESE_PROGRAMS if options.japanese else [ENGINE, FORMAT_PROGRAM]
    missing = [p for p in needed if not os.access(p, os.X_OK)]
    cannot_run = wine_missing(options.backend)
    if cannot_run:
        missing.append(cannot_run)
    if missing:
        print("FAIL: TeX runs need %s (TeX Live with texlive-lang-japanese, and Wine for the"
              " Windows builds)" % ", ".join(missing))
        return 1

    # Under Wine: the build's prefix, as the scenario runner uses it, one
    # user at a time, with a wineserver kept alive for the whole run (a
    # server that starts with a program's first child has failed that
    # start).
    backend = started_backend(options)
    if backend is None:
        return 1
    try:
        failed, count = run_cases(backend, options.japanese)
    finally:
        backend.stop()
    print("%d passed, %d failed" % (count - failed, failed))
    return 1 if failed else 0


def run_cases(backend, japanese):
    """Runs every case of the backend; (failed, count)."""
    failed = 0
    native = backend.name == "native"
    if japanese:
        cases = japanese_cases(native)
    else:
        cases = NATIVE_CASES if native else WINE_CASES
    for case in cases:
        run = Run(backend, case.__name__, japanese)
        try:
            engine_dir = "/usr/bin/" if native else wine_engine_dir(run)
            problems = case(run, engine_dir)
        except (OSError, RuntimeError, subprocess.TimeoutExpired) as error:
            problems = ["could not run: %s" % error]
        summary = case.__doc__.strip().splitlines()[0]
        if problems:
            failed += 1
            print("FAIL %s: %s" % (case.__name__, summary))
            for problem in problems:
                print("  " + problem)
        else:
            print("ok   %s: %s" % (case.__name__, summary))
        if not problems or not os.environ.get("QUILLBAY_KEEP"):
            run.close()
    return failed, len(cases)


if __name__ == "__main__":
    sys.exit(main())
