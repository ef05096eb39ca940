#!/usr/bin/env bash
# Builds (installing what is missing) and runs the benchmark suite over one
# UTF-8 file: friso alone beside both engines and every exported call, as
# ratios, with thread scaling; then the normaliser and the converter; then
# each engine's start-up and resident memory; what a reload costs; cwseg on
# all cores against one thread (bench/cwseg_cli_bench.py --ratios); and the
# one-core table beside bare friso and, when Node and npm are there, the
# jieba peers, over the file repeated to 32 MB (bench/peers.py).
#   usage: scripts/bench.sh [FILE] [google-benchmark flags...]
#   FILE defaults to the news corpus, ../shared/corpus/news-msr.utf8 beside
#   the checkout, where there is one; any UTF-8 file will do (the tests'
#   build/tests/text/zh-hans.utf8, for one).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
"$root/scripts/build.sh" "$build"
file="${1:-$root/../shared/corpus/news-msr.utf8}"
[ $# -gt 0 ] && shift
if ! [ -r "$file" ]; then
  echo "bench.sh: cannot read $file; give a UTF-8 file as FILE," \
    "for instance the tests' text: scripts/bench.sh $build/tests/text/zh-hans.utf8" >&2
  exit 1
fi
for bench in cwseg_bench normalizer_bench charconv_bench; do
  echo "=== $bench"
  "$build/bench/$bench" "$file" "$@"
done
echo "=== engine_startup"
"$build/bench/engine_startup"
echo "=== reload_bench"
"$build/bench/reload_bench" "$file"
"$build/bench/engine_pins_bench"
echo "=== cwseg -j 1 against -j <cores>"
/usr/bin/python3 "$root/bench/cwseg_cli_bench.py" --ratios --cwseg "$build/cli/cwseg" \
  --config "$build/share/kavri-cwseg-variants/fast-default" --corpus "$file"
echo "=== peers (the jieba peers when Node is there)"
/usr/bin/python3 "$root/bench/peers.py" --build "$build" --size 32 "$file" ||
  echo "bench.sh: peers failed; no peer figures"
