#!/usr/bin/env bash
# Dumps the nine segmentation calls and the four span calls over the same
# files with a configuration that selects the friso engine and one that
# selects the fast engine (each in a process of its own: a process holds one
# engine), and passes when both dumps were written and are the same bytes.
#
#   dump_diff.sh WORK_DIR SEGMENT_DUMP [--full] [--check-engines] FRISO_CONF_DIR
#                FAST_CONF_DIR FILE...
#
# --full: segment_dump's; --check-engines: fail unless the library names the
# engines friso and fast.
set -uo pipefail
[ $# -ge 5 ] || { echo "usage: $0 WORK_DIR SEGMENT_DUMP [--full] [--check-engines] FRISO_CONF FAST_CONF FILE..." >&2; exit 2; }
work="$1"
dump="$2"
shift 2
flags=()
check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --full) flags+=(--full) ;;
    --check-engines) check=1 ;;
    *) break ;;
  esac
  shift
done
friso_conf="$1"
fast_conf="$2"
shift 2
mkdir -p "$work"

# Both at once; each status in $work/ENGINE.rc.
for engine in friso fast; do
  conf="${engine}_conf"
  named=()
  [ "$check" -eq 1 ] && named=(--engine "$engine")
  { "$dump" "${flags[@]}" "${named[@]}" "${!conf}" "$work/$engine.dump" "$@" 2>"$work/$engine.err"
    echo $? >"$work/$engine.rc"; } &
done
wait
for engine in friso fast; do
  if [ "$(cat "$work/$engine.rc")" != 0 ]; then
    conf="${engine}_conf"
    echo "segment_dump failed with ${!conf}:"
    head -c 2000 "$work/$engine.err"
    exit 1
  fi
done
if ! cmp -s "$work/friso.dump" "$work/fast.dump"; then
  echo "the engines differ (first differences, < friso, > fast):"
  diff "$work/friso.dump" "$work/fast.dump" | head -40
  exit 1
fi
cat "$work/friso.err" "$work/fast.err"
echo "the same $(wc -c <"$work/friso.dump") bytes from both engines"
rm -f "$work/friso.dump" "$work/fast.dump"  # kept only to show a difference
