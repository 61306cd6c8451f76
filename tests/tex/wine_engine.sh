#!/bin/bash
# The Debian TeX engine for a Windows program under Wine: run as
#     wine_engine.sh <name> <engine arguments...>
# (by fake_engine's FAKE_ENGINE_PASS), it runs /usr/bin/<name> (pdftex,
# latex, euptex, uplatex, eptex, platex: a format program loads its format)
# with every drive path (z:/..., Z:\...) turned into the Unix path it names:
# kpathsea cannot find itself from a Windows word 0, and an engine cannot
# open a drive path. fake_engine.done in the current directory then tells
# fake_engine, which Wine does not let wait for a Unix program, that the run
# has ended.
name=$1
shift
args=()
for word in "$@"; do
  case "$word" in
    [zZ]:[\\/]*) word=$(printf '%s' "${word#??}" | tr '\\' '/') ;;
  esac
  args+=("$word")
done
case "$name" in
  pdftex|latex|euptex|uplatex|eptex|platex) "/usr/bin/$name" "${args[@]}"; status=$? ;;
  *) echo "wine_engine.sh: no Debian engine named '$name'" >&2; status=1 ;;
esac
: >fake_engine.done
exit $status
