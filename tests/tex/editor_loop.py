#!/usr/bin/env python3
"""The editor macros' compile loop on small documents with real TeX Live,
next to latexmk.

    editor_loop.py --bin <build>/bin [--bench]

The loop, as the macros play it: ravick; needapps, and BibTeX (upBibTeX
for upLaTeX) when it sets bit 1, makeindex when it sets bit 2, and ravick
once more after them; then ravick again while the verdict is 1; at most 8
engine runs. It is a test tool: the macros stay the users' loop.

For each document, in a fresh directory with its own registry and macro
folder (as tests/tex/ravick_tex.py sets them up):
- the loop ends with the verdict 0, every verdict before it 1 (0 for the
  run before the tools), and its last log reports no undefined citation or
  reference;
- one more engine run changes none of .aux, .toc, .out, .bbl and .ind;
- where latexmk is installed, latexmk on a fresh copy of the document
  leaves the same files with the same contents, and its last log the same
  "Output written on" line (pages and bytes), so the typeset output is the
  converged one too.

A document marked todo names the one check it is known to fail; any other
failure still fails, and a pass fails with a request to remove the mark.

With --bench every document runs once and one summary line gives the
loop's engine runs and wall time next to latexmk's (bench/run.sh turns it
into a row); the checks still run.

A missing TeX installation is a failure, not a skip; a missing latexmk
skips the comparison visibly. Exit code 0 only when every document passed.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ravick_tex import GUARD_SECONDS, JAPANESE_SOURCE, Run  # noqa: E402  (puts tests/scenarios on the path)
from run_scenarios import Backend  # noqa: E402

ENGINES = ["/usr/bin/pdftex", "/usr/bin/pdflatex", "/usr/bin/euptex", "/usr/bin/uplatex",
           "/usr/bin/bibtex", "/usr/bin/upbibtex", "/usr/bin/makeindex"]
LATEXMK = "/usr/bin/latexmk"
MAX_ENGINE_RUNS = 8
# The files that carry a document from one run to the next.
CARRIED = (".aux", ".toc", ".out", ".bbl", ".ind")
OUTPUT_LINE = re.compile(r"^Output written on .*$", re.M)
# LaTeX's and natbib's reports of what a run could not resolve yet.
UNRESOLVED = re.compile(r"(Citation|Reference) `[^']*' on page \S+ undefined|"
                        r"There were undefined (references|citations)")
# latexmk's report of each run of a rule.
LATEXMK_ENGINE_RUN = re.compile(r"^Run number \d+ of rule '(pdf|up)?latex'", re.M)

BIB = r"""@book{knuth84,
  author = {Donald E. Knuth},
  title = {The {\TeX}book},
  publisher = {Addison-Wesley},
  year = {1984}
}
@book{lamport94,
  author = {Leslie Lamport},
  title = {{\LaTeX}: A Document Preparation System},
  publisher = {Addison-Wesley},
  edition = {2nd},
  year = {1994}
}
"""
JAPANESE_BIB = BIB + r"""@book{okumura,
  author = {奥村 晴彦},
  yomi = {おくむら はるひこ},
  title = {{\LaTeX}美文書作成入門},
  publisher = {技術評論社},
  year = {2020}
}
"""
# natbib asks for the run that prints the citations that BibTeX resolved
# ("Citation(s) may have changed."), with no label to ask for it.
NATBIB = r"""\documentclass{article}
\usepackage%s{natbib}
\begin{document}
\citet{knuth84} wrote the first book; \citet{lamport94} followed
\citep[see][p.~5]{knuth84}.
\bibliographystyle{plainnat}
\bibliography{refs}
\end{document}
"""
# Outlines without labels: rerunfilecheck's "Rerun to get outlines right"
# is the only request.
OUTLINES = r"""\documentclass{article}
\usepackage{hyperref}
\begin{document}
\section{Introduction}
Text.
\subsection{Scope}
\section{Method}
More text.
\end{document}
"""
# The index on a page of its own, after two pages that it points to.
INDEX = r"""\documentclass{article}
\usepackage{makeidx}
\makeindex
\begin{document}
Typesetting\index{typesetting} with an index\index{index}.
\newpage
More on indexes\index{index!entries}.
\printindex
\end{document}
"""
# A table of contents in a document that refers to its sections.
CONTENTS = r"""\documentclass{article}
\begin{document}
\tableofcontents
\section{Introduction}\label{intro}
Text, as section~\ref{method} explains.
\section{Method}\label{method}
\subsection{Scope}
More text, after section~\ref{intro}.
\end{document}
"""
# The same without a label: LaTeX asks for no run when only the contents
# changed.
CONTENTS_ONLY = r"""\documentclass{article}
\begin{document}
\tableofcontents
\section{Introduction}
Text.
\section{Method}
\subsection{Scope}
More text.
\end{document}
"""
JAPANESE = r"""\documentclass{ujarticle}
\begin{document}
\section{表と能}
ソフトの説明は文献~\cite{okumura}と\cite{knuth84}にある。
\bibliographystyle{jplain}
\bibliography{refs}
\end{document}
"""

LATEXMK_PDF = ["-pdf"]
# Only the DVI, as the loop makes: Debian's /etc/LatexMk turns a PDF on
# ($pdf_mode = 4), which from a DVI would need dvipdf (Ghostscript).
LATEXMK_UPLATEX = ["-dvi", "-pdf-", "-latex=uplatex %O %S", "-e", "$bibtex = q/upbibtex %O %S/"]

# name, source, engine, format option, BibTeX program, files, latexmk
# options, todo (the check it is known to fail, and why).
DOCUMENTS = [
    ("natbib_authoryear", "paper.tex", "pdftex", "&pdflatex", "bibtex",
     {"paper.tex": NATBIB % "", "refs.bib": BIB}, LATEXMK_PDF, None),
    ("natbib_numeric", "paper.tex", "pdftex", "&pdflatex", "bibtex",
     {"paper.tex": NATBIB % "[numbers]", "refs.bib": BIB}, LATEXMK_PDF, None),
    ("hyperref_outlines", "paper.tex", "pdftex", "&pdflatex", "bibtex",
     {"paper.tex": OUTLINES}, LATEXMK_PDF, None),
    ("makeindex", "paper.tex", "pdftex", "&pdflatex", "bibtex",
     {"paper.tex": INDEX}, LATEXMK_PDF, None),
    ("contents", "paper.tex", "pdftex", "&pdflatex", "bibtex",
     {"paper.tex": CONTENTS}, LATEXMK_PDF, None),
    ("contents_only", "paper.tex", "pdftex", "&pdflatex", "bibtex",
     {"paper.tex": CONTENTS_ONLY}, LATEXMK_PDF,
     ("output", "LaTeX prints no request when only the contents changed: the loop stops"
                " after the first run, whose output has no contents yet")),
    ("uplatex_japanese", JAPANESE_SOURCE, "euptex", "&uplatex", "upbibtex",
     {JAPANESE_SOURCE: JAPANESE, "refs.bib": JAPANESE_BIB}, LATEXMK_UPLATEX, None),
]


class Problems:
    """The failed checks of one document, each under the name of its check."""

    def __init__(self):
        self.items = []

    def add(self, check, text):
        self.items.append((check, text))

    def checks(self):
        return {check for check, _ in self.items}


def write_files(folder, files):
    """The document's files in UTF-8, as the engines here read them."""
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)


def carried_files(folder, stem):
    """{extension: bytes} of the carried files present."""
    found = {}
    for extension in CARRIED:
        path = os.path.join(folder, stem + extension)
        if os.path.exists(path):
            with open(path, "rb") as f:
                found[extension] = f.read()
    return found


def read_log(folder, stem):
    path = os.path.join(folder, stem + ".log")
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")


def output_line(log):
    lines = OUTPUT_LINE.findall(log)
    return lines[-1] if lines else None


def run_tool(run, command):
    """A BibTeX or makeindex run in the document's folder: its exit code
    and the tail of its output."""
    result = subprocess.run(command, cwd=run.doc, env=run.env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=GUARD_SECONDS, check=False)
    return result.returncode, result.stdout.decode("utf-8", "replace")[-400:]


def editor_loop(run, problems, source, engine, format_opt, bib_program, stem):
    """Plays the macros' loop; returns the verdicts and the tools run."""
    virtex = "/usr/bin/" + engine
    name = run.source(source)
    verdicts = []

    def engine_run():
        code, out, err = run.ravick(virtex, format_opt, name)
        status = (run.status() or {}).get("return_virtex")
        if status != str(code):
            problems.add("loop", "return_virtex %r after exit code %d" % (status, code))
        if code not in (0, 1):
            problems.add("loop", "verdict %d after run %d; engine output tail: %s%s" % (
                code, len(verdicts) + 1, out[-600:].replace("\n", " | "), err[-300:]))
        verdicts.append(code)
        return code

    verdict = engine_run()
    bits, _, _ = run.run(run.command("needapps") + [name])
    status = (run.status() or {}).get("require_apps")
    if status != str(bits):
        problems.add("loop", "require_apps %r after needapps exit code %d" % (status, bits))
    tools = []
    if bits & 16:
        problems.add("loop", "needapps ended with %d" % bits)
    else:
        if bits & 1:
            tools.append([bib_program, stem])
        if bits & 2:
            tools.append(["makeindex", stem + ".idx"])
    for tool in tools:
        code, out = run_tool(run, ["/usr/bin/" + tool[0]] + tool[1:])
        # BibTeX ends with 1 after warnings only.
        if code not in (0, 1):
            problems.add("loop", "%s ended with %d: %s" % (tool[0], code, out))
    if tools and verdict in (0, 1):
        verdict = engine_run()
    while verdict == 1 and len(verdicts) < MAX_ENGINE_RUNS:
        verdict = engine_run()
    if verdict != 0 and not problems.items:
        problems.add("loop", "still verdict %d after %d engine runs" % (verdict, len(verdicts)))
    return verdicts, [tool[0] for tool in tools]


def latexmk(run, files, source, options):
    """latexmk on a fresh copy of the document: (folder, engine runs,
    wall seconds, exit code, output tail)."""
    folder = os.path.join(run.root, "latexmk", os.path.basename(run.doc))
    os.makedirs(folder)
    write_files(folder, files)
    started = time.monotonic()
    result = subprocess.run([LATEXMK, "-interaction=nonstopmode"] + options + [source],
                            cwd=folder, env=run.env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=GUARD_SECONDS, check=False)
    seconds = time.monotonic() - started
    out = result.stdout.decode("utf-8", "replace")
    return folder, len(LATEXMK_ENGINE_RUN.findall(out)), seconds, result.returncode, out[-600:]


def check_document(run, document, with_latexmk):
    """Runs the loop and the checks; returns (problems, summary, figures)."""
    name, source, engine, format_opt, bib_program, files, latexmk_options, _ = document
    problems = Problems()
    stem = os.path.splitext(source)[0]
    write_files(run.doc, files)

    started = time.monotonic()
    verdicts, tools = editor_loop(run, problems, source, engine, format_opt, bib_program, stem)
    loop_seconds = time.monotonic() - started
    summary = "verdicts %s%s" % (" ".join(map(str, verdicts)),
                                 "; " + ", ".join(tools) if tools else "")
    figures = {"runs": len(verdicts), "seconds": loop_seconds}
    if problems.items:
        return problems, summary, figures

    log = read_log(run.doc, stem)
    unresolved = UNRESOLVED.search(log)
    if unresolved:
        problems.add("resolved", "the last log still reports %r" % unresolved.group(0))

    converged = carried_files(run.doc, stem)
    code, _, _ = run.ravick("/usr/bin/" + engine, format_opt, run.source(source))
    if code != 0:
        problems.add("stable", "one more engine run gave %d" % code)
    again = carried_files(run.doc, stem)
    for extension in sorted(set(converged) | set(again)):
        if converged.get(extension) != again.get(extension):
            problems.add("stable", "one more engine run changed %s%s" % (stem, extension))

    if with_latexmk:
        folder, runs, seconds, code, out = latexmk(run, files, source, latexmk_options)
        figures.update(latexmk_runs=runs, latexmk_seconds=seconds)
        summary += "; %d engine runs, latexmk %d" % (len(verdicts), runs)
        if code != 0:
            problems.add("latexmk", "latexmk ended with %d: %s" % (code, out.replace("\n", " | ")))
        theirs = carried_files(folder, stem)
        for extension in sorted(set(converged) | set(theirs)):
            if converged.get(extension) != theirs.get(extension):
                problems.add("latexmk", "%s%s differs from latexmk's" % (stem, extension))
        ours_line, their_line = output_line(log), output_line(read_log(folder, stem))
        if ours_line != their_line:
            problems.add("output", "output %r, latexmk's %r" % (ours_line, their_line))
    return problems, summary, figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--bench", action="store_true",
                        help="print the loop's engine runs and wall time next to latexmk's")
    options = parser.parse_args()
    backend = Backend("native", options.bin)

    missing = [p for p in ENGINES if not os.access(p, os.X_OK)]
    if missing:
        print("FAIL: the editor loop needs %s (TeX Live with texlive-lang-japanese)"
              % ", ".join(missing))
        return 1
    with_latexmk = os.access(LATEXMK, os.X_OK)
    if not with_latexmk:
        print("SKIP the comparison with latexmk: %s is not installed" % LATEXMK)

    failed = 0
    totals = {"runs": 0, "seconds": 0.0, "latexmk_runs": 0, "latexmk_seconds": 0.0}
    for document in DOCUMENTS:
        name, source, todo = document[0], document[1], document[7]
        run = Run(backend, name, japanese=source == JAPANESE_SOURCE)
        try:
            problems, summary, figures = check_document(run, document, with_latexmk)
        except (OSError, RuntimeError, subprocess.TimeoutExpired) as error:
            problems, summary, figures = Problems(), "", {}
            problems.add("run", "could not run: %s" % error)
        for key, value in figures.items():
            totals[key] += value
        known = todo is not None and problems.checks() == {todo[0]}
        if known:
            print("todo %s: %s (%s)" % (name, summary, todo[1]))
        elif todo is not None and not problems.items and with_latexmk:
            failed += 1
            print("FAIL %s: %s: passes now, remove its todo mark" % (name, summary))
        elif problems.items:
            failed += 1
            print("FAIL %s: %s" % (name, summary))
        else:
            print("ok   %s: %s" % (name, summary))
        if not known:
            for _, problem in problems.items:
                print("  " + problem)
        if not problems.items or not os.environ.get("QUILLBAY_KEEP"):
            run.close()
    if options.bench:
        line = "editor loop: %d documents, %d engine runs in %.2f s" % (
            len(DOCUMENTS), totals["runs"], totals["seconds"])
        if with_latexmk:
            line += "; latexmk: %d engine runs in %.2f s" % (
                totals["latexmk_runs"], totals["latexmk_seconds"])
        print(line)
    print("%d passed, %d failed" % (len(DOCUMENTS) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
