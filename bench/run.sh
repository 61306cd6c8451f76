#!/usr/bin/env bash
# Every benchmark in one run, printed as one markdown table. Each figure is
# set against a reference measured in the same run on the same input (grep,
# cat, the engine alone, /bin/true), so a busy machine shifts both alike.
#   bench/run.sh [build dir]
# Without a build dir a Release native tree is configured and built in
# build/bench. Needs hyperfine, python3, /usr/bin/time, TeX Live and latexmk.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
  build="$repo/build/bench"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j2 --target ravick logverdict needapps tavlet fmtmenu \
    pathforms regpurge fake_engine qbreg quillbay_platform > /dev/null
fi
build=$(cd "$build" && pwd)
work=$(mktemp -d /tmp/qbbench-XXXXXX)
trap 'rm -rf "$work"' EXIT
table() { python3 "$here/table.py" "$@"; }
# hyperfine with its output kept for a failure report only; -i because the
# programs and grep end with non-zero codes that are results, not failures.
measure() {  # <json> <runs> <command>...
  local json=$1 runs=$2
  shift 2
  hyperfine -N -i --warmup 2 --runs "$runs" --export-json "$json" "$@" > "$work/hyperfine.out" 2>&1 ||
    { cat "$work/hyperfine.out" >&2; exit 1; }
}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -1; }

# ---------------------------------------------------------------- inputs
# The same inputs as bench/logverdict.sh and bench/needapps_scan.sh: a TeX
# log with no verdict text and a TeX source with no directive, so both are
# read to their end.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def write(path, block, mb):
    with open(path, "wb") as f:
        for _ in range(mb * 1024 * 1024 // len(block)):
            f.write(block)
log_line = (b"Overfull \\hbox (12.3pt too wide) in paragraph at lines 10--12 "
            b"[]\\OT1/cmr/m/n/10 Some text of the document that runs on []\r\n")
write(f"{work}/big.log", log_line * 1024, 200)
write(f"{work}/small.log", log_line * 1024, 2)
source_lines = [
    b"\\section{Results} The measured values (see Table~\\ref{tab:1}) agree.\r\n",
    b"Some ordinary text of the document that runs on to the end of the line\r\n",
    b"\\begin{equation} x_1 = \\frac{a^2}{b_{10}} + 50\\% \\label{eq:1} \\end{equation}\r\n",
    b"% a comment line with \\commands and 100\\% of the digits 0 to 9\r\n",
    b"\\textbf{bold} and \\emph{emphasised} words, \\cite{key2001} and more\r\n",
]
write(f"{work}/scan.tex", b"".join(source_lines) * 256, 50)
PY
: > "$work/big.tex"
: > "$work/small.tex"
# Real TeX logs and sources: the last logs of documents that TeX Live
# compiled here (pdfLaTeX, upLaTeX, pLaTeX), without their verdict texts,
# repeated to 200 MB in real.log, and their sources, without the three
# words, to 50 MB in real.tex. logverdict reads the log beside the source
# that it is given, so real.tex names real.log for it. The compiled
# documents are kept in the build tree: a first run takes minutes, a
# later one seconds. It also writes logverdict's texts, as its table holds
# them, to patterns, for grep -F -f.
python3 "$here/real_documents.py" "$work" "$build/real-documents"
g++ -O2 -I"$repo/platform" "$here/needapps/read_pieces.cpp" \
  "$build/platform/libquillbay_platform.a" -o "$work/read_pieces"

# A registry without MacroDir: logverdict and needapps write no status file.
export QUILLBAY_REGISTRY="$work/registry" QUILLBAY_WINDIR="$work/windows" QUILLBAY_CODEPAGE=1252
mkdir -p "$QUILLBAY_REGISTRY" "$QUILLBAY_WINDIR"

table header

# ---------------------------------------------------------------- logverdict
# Best of 10 runs against grep -F with the eight texts and against wc -l,
# which reads the log once and counts its newlines.
measure "$work/logverdict.json" 10 \
  "$build/bin/logverdict $work/big.tex" \
  "grep -F -c -f $work/patterns $work/big.log" \
  "wc -l $work/big.log" \
  "cat $work/big.log"
table best "$work/logverdict.json" 0 1 "logverdict, 200 MB log, no verdict text, best of 10" 0.5
table best "$work/logverdict.json" 0 2 "logverdict, 200 MB log, against wc -l, best of 10" 3
table ratio "$work/logverdict.json" 0 3 "logverdict, 200 MB log, against reading alone" -
big_kb=$(peak_kb "$build/bin/logverdict" "$work/big.tex")
table peak "$big_kb" "logverdict peak memory, 200 MB log" 2048
table memory "$big_kb" "$(peak_kb "$build/bin/logverdict" "$work/small.tex")" \
  "logverdict peak memory, 200 MB log, against a small log" "2 MB log" 1.1
# The same on the real logs: short lines, and the first bytes of the
# verdict texts ("La", "Re", "No") thousands of times a MB, where the
# synthetic log holds none. Medians of 9.
measure "$work/logverdict_real.json" 9 \
  "$build/bin/logverdict $work/real.tex" \
  "grep -F -c -f $work/patterns $work/real.log" \
  "wc -l $work/real.log"
table ratio "$work/logverdict_real.json" 0 1 "logverdict, 200 MB of real TeX logs, median of 9" 0.4
table ratio "$work/logverdict_real.json" 0 2 \
  "logverdict, 200 MB of real TeX logs, against wc -l, median of 9" 1.3
table peak "$(peak_kb "$build/bin/logverdict" "$work/real.tex")" \
  "logverdict peak memory, 200 MB of real TeX logs" 2048

# ---------------------------------------------------------------- needapps
# Best of 20 runs against grep -F with the three words: a short run, so
# more of them for the best to be a fair one.
measure "$work/needapps.json" 20 \
  "$build/bin/needapps $work/scan.tex" \
  "grep -F -c -e '\\bibliography' -e '\\makeindex' -e '\\pdfoutput' $work/scan.tex" \
  "$work/read_pieces $work/scan.tex" \
  "cat $work/scan.tex"
table best "$work/needapps.json" 0 1 "needapps directive scan, 50 MB source, best of 20" 0.5
table ratio "$work/needapps.json" 2 1 "text-mode reader alone, 50 MB in 259-byte pieces" -
table ratio "$work/needapps.json" 0 3 "needapps directive scan, against cat" -
# The same on the real sources: median of 20.
measure "$work/needapps_real.json" 20 \
  "$build/bin/needapps $work/real.tex" \
  "grep -F -c -e '\\bibliography' -e '\\makeindex' -e '\\pdfoutput' $work/real.tex"
table ratio "$work/needapps_real.json" 0 1 \
  "needapps directive scan, 50 MB of real TeX sources, median of 20" 0.5

# ---------------------------------------------------------------- ravick
if [ -x "$here/ravick_overhead.sh" ]; then
  # It measures both comparisons below, with its own inputs.
  "$here/ravick_overhead.sh" "$build" > "$work/overhead.out" 2>&1 ||
    { cat "$work/overhead.out" >&2; exit 1; }
  table overhead "$work/overhead.out"
else
  # A macro folder named by MacroDir, and a document folder that the engine
  # runs in.
  rv="$work/ravick"
  mkdir -p "$rv/registry" "$rv/macro/tools" "$rv/doc" "$rv/tex"
  export QUILLBAY_REGISTRY="$rv/registry"
  printf 'set HKCU\\Software\\Corve_Macro\\Quillbay\\MacroConfig MacroDir sz %s\n' "$rv/macro" |
    "$build/bin/qbreg" > /dev/null
  cp "$build/bin/tavlet" "$rv/macro/tools/"
  cd "$rv/doc"
  # The fake engine writes a clean log, so ravick reads it and records 0.
  cp "$build/bin/fake_engine" "$rv/tex/virtex"
  printf '\\relax\n' > "$rv/doc/fake.tex"
  FAKE_ENGINE_LOG="This is a TeX log without trouble." measure "$work/ravick_fake.json" 30 \
    "$build/bin/ravick $rv/tex/virtex &plain $rv/doc/fake.tex" \
    "$rv/tex/virtex &plain $rv/doc/fake.tex"
  table diff "$work/ravick_fake.json" 0 1 "ravick with the fake engine, median of 30" 5
  # A small LaTeX document through ravick, which runs latex (pdftex with
  # the LaTeX format) found beside pdftex, against that same latex command.
  printf '\\documentclass{article}\n\\begin{document}\nHello.\n\\end{document}\n' > "$rv/doc/paper.tex"
  measure "$work/ravick_tex.json" 20 \
    "$build/bin/ravick /usr/bin/pdftex &latex $rv/doc/paper.tex" \
    "/usr/bin/latex $rv/doc/paper.tex"
  table diff "$work/ravick_tex.json" 0 1 "ravick with pdftex, small LaTeX document, median of 20" -
  cd "$work"
fi

# ---------------------------------------------------------------- editor loop
# The editor macros' loop (ravick while the verdict is 1, BibTeX and
# makeindex as needapps asks) on the small documents of the TeX test,
# against latexmk on fresh copies of them: engine runs and wall time, one
# pass, the test's checks included.
python3 "$repo/tests/tex/editor_loop.py" --bin "$build/bin" --bench > "$work/loop.out" 2>&1 ||
  { cat "$work/loop.out" >&2; exit 1; }
table loop "$work/loop.out"

# ---------------------------------------------------------------- store
# The registry and INI store at three sizes, so that its growth shows.
"$here/store_scale.sh" "$build"

# ---------------------------------------------------------------- start-up
"$here/startup.sh" "$build"

# ---------------------------------------------------------------- fuzzing
# Runs per second of each fuzz target (clang's libFuzzer).
if command -v clang++ > /dev/null 2>&1; then
  "$here/fuzz_speed.sh" "$repo/build/fuzz"
fi
