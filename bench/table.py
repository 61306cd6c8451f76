#!/usr/bin/env python3
"""Rows of the benchmark table, from hyperfine's JSON exports.

    table.py header
    table.py ratio JSON SUBJECT REFERENCE MEASURE AIM
    table.py best JSON SUBJECT REFERENCE MEASURE AIM
    table.py diff JSON SUBJECT REFERENCE MEASURE AIM
    table.py memory SUBJECT_KB REFERENCE_KB MEASURE REFERENCE_NAME AIM
    table.py peak SUBJECT_KB MEASURE AIM_KB
    table.py overhead OUTPUT
    table.py loop OUTPUT
    table.py fuzz OUTPUT
    table.py scale MEASURE AIM_SECONDS JSON_1X JSON_4X JSON_16X

SUBJECT and REFERENCE are indexes of the commands in the export. ratio
compares medians as subject / reference, diff as subject - reference in
milliseconds, memory the peak sizes; AIM is the number the result has to
stay below, or "-" for none. best compares the fastest runs (best of N),
which a busy machine disturbs least, and its AIM is the most the ratio may
be; peak shows one peak size against a fixed most, in KB. overhead turns the
summary lines of bench/ravick_overhead.sh into rows; loop turns the summary
line of tests/tex/editor_loop.py --bench into one; fuzz turns the lines of
bench/fuzz_speed.sh into a row per target, with its runs per CPU second
of the whole process beside and the time 10 million runs would take. scale sets one command
measured at three sizes side by side: the 16x time against its aim, and the
growth over 1x (4x and 16x for n, a little more for n log n, 16x and 256x
for n^2). Wall-clock medians are the figures;
the CPU time (user + system, hyperfine's means) is shown beside them, as it
is steadier on a busy machine.
"""

import json
import re
import sys

# The summary lines of bench/ravick_overhead.sh, and the aim of each.
OVERHEAD_LINE = re.compile(r"^(fake engine|latex)\s+median ([\d.]+) ms alone, ([\d.]+) ms "
                           r"through ravick: ravick adds (-?[\d.]+) ms$")
OVERHEAD_ROWS = {
    "fake engine": ("ravick with the fake engine (bench/ravick_overhead.sh)", "fake_engine", "5"),
    "latex": ("ravick with pdftex, small LaTeX document (bench/ravick_overhead.sh)", "latex", "-"),
}
# A line of bench/fuzz_speed.sh.
FUZZ_LINE = re.compile(r"^fuzz (\S+): (\d+) runs in (\d+) s \(CPU ([\d.]+) s\)$")
# The summary line of tests/tex/editor_loop.py --bench.
LOOP_LINE = re.compile(r"^editor loop: (\d+) documents, (\d+) engine runs in ([\d.]+) s; "
                       r"latexmk: (\d+) engine runs in ([\d.]+) s$")


def load(path, subject, reference):
    results = json.load(open(path))["results"]
    return results[int(subject)], results[int(reference)]


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def cpu(result):
    return result["user"] + result["system"]


def name(result):
    return result["command"].split()[0].rsplit("/", 1)[-1]


def verdict(value, aim, unit):
    """The aim cell and whether value meets it (stays below it)."""
    if aim == "-":
        return "-", "-"
    return f"< {aim}{unit}", "yes" if value < float(aim) else "no"


def row(*cells):
    print("| " + " | ".join(cells) + " |")


def main(argv):
    kind = argv[1]
    if kind == "header":
        row("Measure", "Quillbay", "Reference", "Result", "Aim", "Met")
        row("---", "---:", "---", "---:", "---", "---")
        return
    if kind == "memory":
        subject_kb, reference_kb, measure, reference_name, aim = argv[2:7]
        ratio = int(subject_kb) / int(reference_kb)
        aim_text, met = verdict(ratio, aim, "x")
        row(measure, f"{int(subject_kb) / 1024:.1f} MB", f"{reference_name}: {int(reference_kb) / 1024:.1f} MB",
            f"{ratio:.2f}x", aim_text, met)
        return
    if kind == "peak":
        subject_kb, measure, aim_kb = argv[2:5]
        row(measure, f"{int(subject_kb) / 1024:.2f} MB", "-", f"{int(subject_kb)} KB",
            f"<= {int(aim_kb) / 1024:.0f} MB", "yes" if int(subject_kb) <= int(aim_kb) else "no")
        return
    if kind == "overhead":
        found = 0
        for line in open(argv[2]):
            match = OVERHEAD_LINE.match(line.strip())
            if not match:
                continue
            measure, reference_name, aim = OVERHEAD_ROWS[match.group(1)]
            alone, through, difference = (float(match.group(i)) for i in (2, 3, 4))
            aim_text, met = verdict(difference, aim, " ms")
            row(measure, f"{through:.1f} ms", f"{reference_name}: {alone:.1f} ms",
                f"{difference:+.1f} ms ({through / alone:.2f}x)", aim_text, met)
            found += 1
        if found == 0:
            sys.exit("table.py: no summary line in " + argv[2])
        return
    if kind == "loop":
        match = next((m for m in map(LOOP_LINE.match, open(argv[2]).read().splitlines()) if m), None)
        if match is None:
            sys.exit("table.py: no editor loop summary (with latexmk) in " + argv[2])
        documents, runs, seconds, their_runs, their_seconds = match.groups()
        row(f"editor loop on {documents} small documents, engine runs and wall time "
            "(tests/tex/editor_loop.py)",
            f"{runs} runs, {float(seconds):.2f} s", f"latexmk: {their_runs} runs, {float(their_seconds):.2f} s",
            f"{int(runs) - int(their_runs):+d} runs, {float(seconds) / float(their_seconds):.2f}x the time",
            "-", "-")
        return
    if kind == "fuzz":
        found = 0
        for match in map(FUZZ_LINE.match, open(argv[2]).read().splitlines()):
            if not match:
                continue
            target, runs, seconds = match.group(1), int(match.group(2)), int(match.group(3))
            cpu_seconds = float(match.group(4))
            per_second = runs / seconds
            per_cpu_second = runs / cpu_seconds if cpu_seconds > 0 else float("inf")
            hours = 10_000_000 / per_second / 3600 if per_second > 0 else float("inf")
            row(f"fuzz target {target}, code page 932, runs per second",
                f"{per_second:,.0f}/s (CPU {per_cpu_second:,.0f}/s)", "-",
                f"10 million runs: {hours:.1f} h", "-", "-")
            found += 1
        if found == 0:
            sys.exit("table.py: no fuzz line in " + argv[2])
        return
    if kind == "scale":
        measure, aim = argv[2:4]
        results = [json.load(open(path))["results"][0] for path in argv[4:7]]
        medians = [result["median"] for result in results]
        cpus = [cpu(result) for result in results]
        aim_text, met = verdict(medians[2], aim, " s")
        row(measure, f"{ms(medians[2])} (CPU {ms(cpus[2])})",
            f"1x: {ms(medians[0])}, 4x: {ms(medians[1])}",
            f"growth 4x: {medians[1] / medians[0]:.1f}x, 16x: {medians[2] / medians[0]:.1f}x "
            f"(CPU {cpus[1] / cpus[0]:.1f}x, {cpus[2] / cpus[0]:.1f}x)",
            aim_text, met)
        return
    path, subject_index, reference_index, measure, aim = argv[2:7]
    subject, reference = load(path, subject_index, reference_index)
    wall = subject["median"] / reference["median"]
    cpu_ratio = cpu(subject) / cpu(reference) if cpu(reference) > 0 else float("inf")
    reference_cell = f"{name(reference)}: {ms(reference['median'])}"
    if kind == "best":
        best = subject["min"] / reference["min"]
        met = "-" if aim == "-" else ("yes" if best <= float(aim) else "no")
        row(measure, ms(subject["min"]), f"{name(reference)}: {ms(reference['min'])}",
            f"{best:.2f}x (CPU {cpu_ratio:.2f}x)", "-" if aim == "-" else f"<= {aim}x", met)
    elif kind == "ratio":
        aim_text, met = verdict(wall, aim, "x")
        row(measure, ms(subject["median"]), reference_cell,
            f"{wall:.2f}x (CPU {cpu_ratio:.2f}x)", aim_text, met)
    elif kind == "diff":
        difference = (subject["median"] - reference["median"]) * 1000
        cpu_difference = (cpu(subject) - cpu(reference)) * 1000
        aim_text, met = verdict(difference, aim, " ms")
        row(measure, ms(subject["median"]), reference_cell,
            f"{difference:+.1f} ms ({wall:.2f}x; CPU {cpu_difference:+.1f} ms)", aim_text, met)
    else:
        sys.exit(f"table.py: unknown row kind {kind}")


if __name__ == "__main__":
    main(sys.argv)
