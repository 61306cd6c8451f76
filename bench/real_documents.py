#!/usr/bin/env python3
"""A corpus of real TeX logs and sources for bench/run.sh, made by TeX Live.

    real_documents.py <work dir> [cache dir]

Compiles, each with latexmk in a fresh directory of its own, the small
documents of tests/tex/editor_loop.py, a pLaTeX document of its own, and the
LaTeX documents that TeX Live ships on this machine (LaTeX base's samples,
the upTeX samples, the test and sample files of the Japanese packages, the
documentation's sources), with pdfLaTeX, upLaTeX or pLaTeX as each asks for
(or LaTeX on pdfTeX writing DVI, for a document made for a DVI driver);
LuaLaTeX and XeLaTeX documents are left out. Only documents whose latexmk
ends with 0 are kept: their last log, and their main source.

Then writes <work>/real.log, the logs one after another and repeated to
200 MB, and <work>/real.tex, the sources repeated to 50 MB. Every line of a
log that holds a verdict text that logverdict looks for is left out, and
every line of a source that holds a word that needapps looks for, so that
both read their input to the end; so is every line with a Ctrl-Z, which
ends the text for both. The verdict texts, read from logverdict's table,
go to <work>/patterns as well, one a line, for grep -F -f.

The compiled logs and sources are kept in the cache dir (<work>/logs by
default) with a key of the TeX installation, the candidates and the rules
here; a second run with the same key compiles nothing. One summary line
goes to stderr.
"""

import concurrent.futures
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "tex"))
import editor_loop  # noqa: E402  (tests/tex: the small documents of the editor loop)

LOG_BYTES = 200 * 1024 * 1024
SOURCE_BYTES = 50 * 1024 * 1024
# Raised by hand when the way a document is compiled changes where the
# cache key does not see it (the environment, the guard), so that an older
# cache is not taken for a new one.
RULES_VERSION = 1
# Only a guard against a run that hangs; a slow document is no failure.
GUARD_SECONDS = 600
# Two documents at a time: one a core.
WORKERS = 2

REQUIRED = ["latexmk", "pdflatex", "uplatex", "platex", "kpsewhich",
            "bibtex", "upbibtex", "pbibtex", "mendex"]

# What logverdict looks for, read from its table, and what needapps looks
# for (needapps/directive_scan.cpp); a line holding one is left out.
VERDICT_TABLE = os.path.join(REPO, "common", "verdict_texts.h")
VERDICT_ROW = re.compile(r'\{VERDICT_\w+, "([^"\\]*)"\}')
DIRECTIVE_WORDS = [b"\\bibliography", b"\\makeindex", b"\\pdfoutput"]
# Ctrl-Z ends the text for both programs.
TEXT_END = b"\x1a"

# Files that TeX Live ships, by name, and the trees searched for more.
NAMED_FILES = ["sample2e.tex", "small2e.tex", "lppl.tex"]
SEARCHED_TREES = ["/usr/share/texlive/texmf-dist/tex", "/usr/share/texlive/texmf-dist/doc",
                  "/usr/share/texmf/tex", "/usr/share/texmf/doc", "/usr/share/doc/texlive-doc"]

# A pLaTeX document: sections, a table of contents, a cross-reference and a
# citation, with Japanese text.
PLATEX = r"""\documentclass{jarticle}
\begin{document}
\title{日本語の文書}
\author{組版 太郎}
\maketitle
\tableofcontents
\section{はじめに}\label{intro}
この文書は日本語の文章を組版する。方法は第~\ref{method}~節で述べる。
参考文献~\cite{okumura}も見よ。
\section{方法}\label{method}
第~\ref{intro}~節の内容を受けて、さらに説明を続ける。
\subsection{範囲}
組版の範囲は本文と目次である。
\begin{thebibliography}{9}
\bibitem{okumura} 奥村晴彦『\LaTeX 美文書作成入門』技術評論社、2020年。
\end{thebibliography}
\end{document}
"""

# "latex" is pdfTeX writing DVI, for documents made for a DVI driver.
ENGINES = ["pdflatex", "latex", "uplatex", "platex"]
# The BibTeX of each Japanese engine.
JAPANESE_BIBTEX = {"uplatex": "upbibtex", "platex": "pbibtex"}

# The engine of a row of editor_loop.DOCUMENTS.
ROW_ENGINES = {"pdftex": "pdflatex", "euptex": "uplatex"}

MAGIC = re.compile(rb"^%\s*(?:!TEX\s+(?:TS-)?program\s*=\s*|#!\s*)([A-Za-z]+)", re.M | re.I)
CLASS = re.compile(rb"\\document(?:class|style)\s*(?:\[([^\]]*)\])?\s*\{([^}]*)\}")
# Packages and classes that only LuaLaTeX or XeLaTeX can run.
OTHER_ENGINES = re.compile(rb"\\usepackage(?:\[[^\]]*\])?\{[^}]*\b(fontspec|xeCJK|xltxtra|luatexja"
                           rb"|luacode|polyglossia|unicode-math|zxjatype|ctex)\b")
PLATEX_CLASSES = {b"jarticle", b"jreport", b"jbook", b"tarticle", b"treport", b"tbook"}
UPLATEX_CLASSES = {b"ujarticle", b"ujreport", b"ujbook", b"utarticle", b"utreport", b"utbook",
                   b"jsarticle", b"jsbook", b"jsreport", b"bxjsarticle", b"bxjsbook",
                   b"bxjsreport", b"jlreq"}
# Hiragana, katakana or the common kanji in UTF-8.
JAPANESE_TEXT = re.compile(rb"\xe3[\x81-\x83]|[\xe4-\xe9][\x80-\xbf]{2}")
KANA = re.compile("[\u3040-\u30ff]")
# The older Japanese encodings, as Python and the Japanese engines name them.
KANJI_CODES = [("iso2022_jp", "jis"), ("euc_jp", "euc"), ("cp932", "sjis")]


def fail(message):
    sys.exit("real_documents.py: " + message)


def kanji_encoding(source):
    """The engines' name of the older Japanese encoding a source is in
    (several upTeX samples are), or None for UTF-8 and text of no Japanese."""
    if b"\x1b$" not in source:
        try:
            source.decode("utf-8")
            return None
        except UnicodeDecodeError:
            pass
    for codec, name in KANJI_CODES:
        try:
            text = source.decode(codec)
        except UnicodeDecodeError:
            continue
        return name if KANA.search(text) else None
    return None


def latexmk_options(engine, kanji):
    """latexmk's options for an engine: the PDF or, for the DVI engines,
    the DVI only (Debian's /etc/LatexMk asks for a PDF)."""
    if engine == "pdflatex":
        return ["-pdf"]
    if engine == "latex":
        return ["-dvi", "-pdf-"]
    program = engine + (" -kanji=" + kanji if kanji else "")
    return ["-dvi", "-pdf-", "-latex=%s %%O %%S" % program,
            "-e", "$bibtex = q/%s %%O %%S/" % JAPANESE_BIBTEX[engine],
            "-e", "$makeindex = q/mendex %O -o %D %S/"]


def engines_for(source, kanji):
    """The engines to try on a source, best first; none for a document that
    only LuaLaTeX or XeLaTeX runs. kanji is the source's older Japanese
    encoding, if it is in one."""
    magic = MAGIC.search(source[:4096])
    if magic:
        program = magic.group(1).lower()
        if program in (b"lualatex", b"xelatex", b"luatex", b"xetex"):
            return []
        for engine in ("uplatex", "platex", "pdflatex", "latex"):
            if program == engine.encode():
                return [engine]
    if OTHER_ENGINES.search(source):
        return []
    match = CLASS.search(source)
    options = set(re.split(rb"\s*,\s*", (match.group(1) or b"").strip())) if match else set()
    name = match.group(2).strip() if match else b""
    if name.startswith(b"ltj") or b"lua" in options or b"xelatex" in options:
        return []
    if b"platex" in options:
        return ["platex"]
    if b"uplatex" in options:
        return ["uplatex"]
    if name in PLATEX_CLASSES:
        return ["platex", "uplatex"]
    if name in UPLATEX_CLASSES:
        return ["uplatex", "platex"]
    if kanji:
        return ["platex", "uplatex"]
    pdftex = ["pdflatex", "latex"]
    if options & {b"dvipdfmx", b"dvips", b"dviout", b"dvipdfm"}:
        pdftex.reverse()
    if JAPANESE_TEXT.search(source):
        return ["uplatex"] + pdftex
    return pdftex


def read_source(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        return f.read()


def shipped_documents():
    """[(path, source)] of the standalone LaTeX documents TeX Live ships."""
    named, paths = set(), set()
    for name in NAMED_FILES:
        found = subprocess.run(["kpsewhich", name], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, check=False).stdout.decode().strip()
        if found:
            named.add(os.path.realpath(found))
    for tree in SEARCHED_TREES:
        for folder, _, files in os.walk(tree):
            for name in files:
                if name.endswith((".tex", ".tex.gz")):
                    paths.add(os.path.realpath(os.path.join(folder, name)))
    documents = []
    for path in sorted(named | paths):
        try:
            source = read_source(path)
        except (OSError, EOFError):
            continue
        # A named file is taken as it is (lppl.tex opens its document
        # through a macro of its own).
        if path in named or (CLASS.search(source) and b"\\begin{document}" in source):
            documents.append((path, source))
    return documents


def candidates():
    """[(name, origin, main file, {file: bytes}, [(engine, latexmk options)])]."""
    found = []
    for row in editor_loop.DOCUMENTS:
        name, source, engine, files, options = row[0], row[1], row[2], row[5], row[6]
        found.append(("editor_loop-" + name, "tests/tex/editor_loop.py", source,
                      {file: text.encode("utf-8") for file, text in files.items()},
                      [(ROW_ENGINES[engine], list(options))]))
    found.append(("platex_japanese", "bench/real_documents.py", "paper.tex",
                  {"paper.tex": PLATEX.encode("utf-8")},
                  [("platex", latexmk_options("platex", None))]))
    for path, source in shipped_documents():
        kanji = kanji_encoding(source)
        engines = engines_for(source, kanji)
        if not engines:
            continue
        main = os.path.basename(path)[:-3] if path.endswith(".gz") else os.path.basename(path)
        stem = os.path.splitext(main)[0]
        digest = hashlib.sha1(path.encode()).hexdigest()[:8]
        found.append(("%s-%s" % (stem, digest), path, main, {main: source},
                      [(engine, latexmk_options(engine, kanji)) for engine in engines]))
    return found


def compile_document(candidate):
    """latexmk on the document in a fresh directory, with each engine in turn
    until one ends with 0: (engine, log, source), or (None, what the last
    attempt ended with)."""
    name, origin, main, files, attempts = candidate
    stem = os.path.splitext(main)[0]
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/tmp"),
           "LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}
    if os.path.isabs(origin):
        # Files beside a shipped document (inputs, pictures, .bib files)
        # are found where they are.
        folder = os.path.dirname(origin)
        env["TEXINPUTS"] = env["BIBINPUTS"] = folder + ":"
    ended = []
    for engine, options in attempts:
        folder = tempfile.mkdtemp(prefix="qbreal-")
        try:
            for file, data in files.items():
                with open(os.path.join(folder, file), "wb") as f:
                    f.write(data)
            try:
                result = subprocess.run(["latexmk", "-interaction=nonstopmode"] + options + [main],
                                        cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        timeout=GUARD_SECONDS, check=False)
            except subprocess.TimeoutExpired:
                ended.append("%s: no end after %d s" % (engine, GUARD_SECONDS))
                continue
            log_path = os.path.join(folder, stem + ".log")
            log = b""
            if os.path.exists(log_path):
                with open(log_path, "rb") as f:
                    log = f.read()
            if result.returncode == 0 and log:
                return engine, log, files[main]
            error = re.search(rb"^!.*$", log, re.M)
            ended.append("%s: latexmk %d, %s" % (engine, result.returncode, error.group(0).decode(
                "utf-8", "replace") if error else "no error in the log"))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return None, "; ".join(ended)


def tool_versions():
    lines = []
    for command in (["latexmk", "-v"], ["pdftex", "--version"], ["euptex", "--version"],
                    ["eptex", "--version"]):
        out = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             check=False).stdout.decode("utf-8", "replace").strip()
        lines.append(out.splitlines()[0] if out else "")
    return lines


def cache_key(found):
    digest = hashlib.sha256()
    digest.update(json.dumps([RULES_VERSION, tool_versions()]).encode())
    for name, origin, main, files, attempts in found:
        digest.update(json.dumps([name, origin, main, attempts]).encode())
        for file in sorted(files):
            digest.update(file.encode() + b"\0" + hashlib.sha256(files[file]).digest())
    return digest.hexdigest()


def build_corpus(cache):
    """[(name, engine)] of the compiled documents, whose log and source are
    in the cache; and whether the cache already held them."""
    found = candidates()
    key = cache_key(found)
    manifest_path = os.path.join(cache, "manifest.json")
    if os.path.exists(manifest_path):
        with open(manifest_path) as f:
            manifest = json.load(f)
        if manifest.get("key") == key:
            return manifest["documents"], True
    shutil.rmtree(cache, ignore_errors=True)
    os.makedirs(cache)
    documents, failed = [], {}
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        for candidate, compiled in zip(found, pool.map(compile_document, found)):
            name = candidate[0]
            if compiled[0] is None:
                failed[name] = [candidate[1], compiled[1]]
                continue
            engine, log, source = compiled
            with open(os.path.join(cache, name + ".log"), "wb") as f:
                f.write(log)
            with open(os.path.join(cache, name + ".tex"), "wb") as f:
                f.write(source)
            documents.append([name, engine])
    with open(manifest_path, "w") as f:
        # The failures are kept for a look; nothing reads them.
        json.dump({"key": key, "candidates": len(found), "documents": documents,
                   "failed": failed}, f, indent=1, ensure_ascii=False)
    return documents, False


def verdict_texts():
    """The texts of logverdict's table, in its order."""
    with open(VERDICT_TABLE, encoding="ascii") as f:
        texts = VERDICT_ROW.findall(f.read())
    if not texts:
        fail("no verdict text found in " + VERDICT_TABLE)
    return [text.encode("ascii") for text in texts]


def without_lines(data, texts):
    """The lines of data that hold none of texts, each ending with a newline."""
    kept = [line for line in data.splitlines(keepends=True)
            if not any(text in line for text in texts)]
    if kept and not kept[-1].endswith(b"\n"):
        kept[-1] += b"\n"
    return b"".join(kept)


def write_repeated(path, data, size):
    """data over and over, cut to exactly size bytes."""
    with open(path, "wb") as f:
        left = size
        while left > 0:
            piece = data[:left]
            f.write(piece)
            left -= len(piece)


def main(argv):
    if len(argv) not in (2, 3):
        fail("usage: real_documents.py <work dir> [cache dir]")
    work = argv[1]
    cache = argv[2] if len(argv) == 3 else os.path.join(work, "logs")
    missing = [program for program in REQUIRED if shutil.which(program) is None]
    if missing:
        fail("needs TeX Live (with texlive-lang-japanese) and latexmk; missing: "
             + ", ".join(missing))
    started = time.monotonic()
    documents, cached = build_corpus(cache)
    if not documents:
        fail("no document compiled; see latexmk in a document's folder")
    texts = verdict_texts()
    # The same texts for grep -F -f, one a line.
    with open(os.path.join(work, "patterns"), "wb") as f:
        f.write(b"".join(text + b"\n" for text in texts))
    logs, sources = [], []
    counts = dict.fromkeys(ENGINES, 0)
    for name, engine in documents:
        counts[engine] += 1
        with open(os.path.join(cache, name + ".log"), "rb") as f:
            logs.append(without_lines(f.read(), texts + [TEXT_END]))
        with open(os.path.join(cache, name + ".tex"), "rb") as f:
            sources.append(without_lines(f.read(), DIRECTIVE_WORDS + [TEXT_END]))
    log, source = b"".join(logs), b"".join(sources)
    if not log or not source:
        fail("the compiled documents left no log or source line to repeat")
    write_repeated(os.path.join(work, "real.log"), log, LOG_BYTES)
    write_repeated(os.path.join(work, "real.tex"), source, SOURCE_BYTES)
    print("real documents: %d (%s), %s; logs %d bytes, sources %d bytes, repeated to %d and %d "
          "bytes; %.0f s" % (
              len(documents), ", ".join("%s %d" % item for item in counts.items()),
              "from the cache" if cached else "compiled", len(log), len(source),
              LOG_BYTES, SOURCE_BYTES, time.monotonic() - started), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
