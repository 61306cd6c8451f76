#!/usr/bin/env bash
# Growth of the posix registry and INI store with the size of its input:
# each measure at 1x, 4x and 16x, the largest being the size its aim is set
# for. n log n growth shows as about 4x and 16x (a little more) of the 1x
# time; n^2 would show as 16x and 256x. Prints table rows (bench/table.py);
# bench/run.sh puts them in its table, --header makes a table of its own.
#   bench/store_scale.sh <build dir> [--header]
# The registry lives in a scratch folder beside the others (QUILLBAY_BENCH_DIR
# puts it elsewhere, e.g. /dev/shm to leave the disk's journal out).
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${QUILLBAY_BENCH_DIR:-/tmp}/qbstore-XXXXXX")
trap 'rm -rf "$work"' EXIT
runs=${QUILLBAY_BENCH_STORE_RUNS:-3}

export QUILLBAY_REGISTRY="$work/registry" QUILLBAY_WINDIR="$work/windows" QUILLBAY_CODEPAGE=1252
mkdir -p "$QUILLBAY_REGISTRY/HKEY_CURRENT_USER" "$QUILLBAY_WINDIR"
product="$QUILLBAY_REGISTRY/HKEY_CURRENT_USER/Software/Corve_Macro/Quillbay"
[ "${2:-}" = "--header" ] && python3 "$here/table.py" header

measure() {  # <json> <prepare> <command>...
  local json=$1 prepare=$2
  shift 2
  hyperfine -N -i --warmup 0 --runs "$runs" --prepare "$prepare" --export-json "$json" "$@" \
    > "$work/hyperfine.out" 2>&1 || { cat "$work/hyperfine.out" >&2; exit 1; }
}

# fmtmenu WinTeX: n entries in TeXMode, each a value of a fresh menu key.
for n in 188 750 3000; do
  python3 - "$QUILLBAY_WINDIR/wintex.ini" "$n" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(b"[TeXMode]\r\n" + b"".join(b"e%d=f\r\n" % i for i in range(n)))
PY
  measure "$work/fmtmenu_$n.json" "rm -rf $product/FormatMenu" "$build/bin/fmtmenu WinTeX"
done
python3 "$here/table.py" scale "fmtmenu WinTeX, 188 / 750 / 3000 entries" 1 \
  "$work/fmtmenu_188.json" "$work/fmtmenu_750.json" "$work/fmtmenu_3000.json"

# regpurge: a key with n sub-keys, each holding one value, made afresh
# before every run.
cat > "$work/make_subkeys.py" <<'PY'
import os, sys
top, n = sys.argv[1], int(sys.argv[2])
with_values = sys.argv[3:] != ["empty"]
os.makedirs(top, exist_ok=True)
for i in range(n):
    os.mkdir(f"{top}/k{i}")
    if with_values:
        with open(f"{top}/k{i}/values.reg", "w") as f:
            f.write('"v"="x"\n')
PY
for n in 625 2500 10000; do
  measure "$work/regpurge_$n.json" "python3 $work/make_subkeys.py $product/Purge $n" \
    "$build/bin/regpurge '-c:\\Purge'"
done
python3 "$here/table.py" scale "regpurge of a key with 625 / 2500 / 10000 sub-keys" 3 \
  "$work/regpurge_625.json" "$work/regpurge_2500.json" "$work/regpurge_10000.json"
# The same purge of 10000 sub-keys against rm -rf of the same tree on the
# same disk: what the file system itself costs for it. Each key with a value
# goes through the hive's trash folder (one rename more than rm -rf).
measure "$work/purge_vs_rm.json" "python3 $work/make_subkeys.py $product/Purge 10000" \
  "$build/bin/regpurge '-c:\\Purge'" "rm -rf $product/Purge"
python3 "$here/table.py" ratio "$work/purge_vs_rm.json" 0 1 \
  "regpurge of 10000 sub-keys / rm -rf of the same tree" 1.5
# The same with empty sub-keys: each goes with a single rmdir, as rm -rf
# removes it.
measure "$work/purge_empty_vs_rm.json" "python3 $work/make_subkeys.py $product/Purge 10000 empty" \
  "$build/bin/regpurge '-c:\\Purge'" "rm -rf $product/Purge"
python3 "$here/table.py" ratio "$work/purge_empty_vs_rm.json" 0 1 \
  "regpurge of 10000 empty sub-keys / rm -rf of the same tree" 1.5

# An open of a key with n values and a read of one of them (qbreg get).
for n in 1250 5000 20000; do
  python3 - "$QUILLBAY_REGISTRY/HKEY_CURRENT_USER/Software/Big$n" "$n" <<'PY'
import os, sys
key, n = sys.argv[1], int(sys.argv[2])
os.makedirs(key)
with open(f"{key}/values.reg", "w") as f:
    f.write("".join(f'"value{i}"="data of value {i}"\n' for i in range(n)))
PY
  printf 'get HKCU\\Software\\Big%s value%s\n' "$n" "$((n - 1))" > "$work/get_$n"
  measure "$work/open_$n.json" "true" "$build/bin/qbreg $work/get_$n"
done
python3 "$here/table.py" scale "open of a key with 1250 / 5000 / 20000 values, one read" 0.05 \
  "$work/open_1250.json" "$work/open_5000.json" "$work/open_20000.json"
