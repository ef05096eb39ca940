#!/usr/bin/env bash
# CI: builds the libFuzzer targets with clang into build-fuzz/ and runs each
# for a bounded time from fixed seeds.  A crash, a leak, a sanitizer report, a
# time-out or a failed invariant fails the step; the input is kept in
# build-fuzz/artifacts/ and printed in base64.
#
# Starting corpus of each target: fuzz/seeds/<name>/ and fuzz/regressions/
# <name>/ (name: the target without _fuzz and _chunk), plus inputs made here
# from the first lines of the tests' real text (tests/text/make_test_text.py,
# made into build-fuzz/text/), half Simplified, half Traditional.
#
# Settings, from the environment (scripts/fuzz-long.sh sets them):
#   FUZZ_SECONDS   run time per target (default 60)
#   FUZZ_SEED      libFuzzer's -seed (default 1; 0 lets libFuzzer choose)
#   FUZZ_CORPUS    where the grown corpora go (default build-fuzz/corpus,
#                  emptied first; a directory given here is kept and reused)
#   FUZZ_FORK      libFuzzer's -fork=N, N processes per target (default 0: off)
#   FUZZ_LINES     lines of the real text turned into seeds (default 40)
#   FUZZ_TARGETS   targets to run, separated by spaces (default all)
#
# Time on 4 cores: about 1 minute to build, then FUZZ_SECONDS per target
# (6 targets: about 7 minutes in all).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
jobs="${KAVRI_JOBS:-4}"
seconds="${FUZZ_SECONDS:-60}"
seed="${FUZZ_SEED:-1}"
fork="${FUZZ_FORK:-0}"
lines="${FUZZ_LINES:-40}"
corpus="${FUZZ_CORPUS:-}"

"$root/scripts/setup-deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRI_BUILD_FUZZ=ON -DKAVRI_BUILD_TESTS=OFF -DKAVRI_BUILD_BENCH=OFF -DKAVRI_BUILD_CLI=OFF \
  >/dev/null
all_targets=(segment_fuzz spans_fuzz engine_diff_fuzz lexicon_file_fuzz)
[ -f "$root/fuzz/charconv_fuzz.cpp" ] && all_targets+=(charconv_fuzz charconv_chunk_fuzz)
read -r -a targets <<<"${FUZZ_TARGETS:-${all_targets[*]}}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

if [ -z "$corpus" ]; then
  corpus="$build/corpus"
  rm -rf "$corpus"
fi
generated="$build/generated-seeds"
artifacts="$build/artifacts"
rm -rf "$generated" "$artifacts"
mkdir -p "$generated/segment" "$generated/spans" "$generated/charconv" "$generated/engine_diff" \
  "$artifacts"

# byte N: the byte N (0 to 255) on standard output.
byte() { printf "\\x$(printf %02x "$1")"; }

# Seeds from real text: every line as UTF-8 and as UTF-16LE, in front of it
# the bytes that choose the road and options (segment_fuzz) or the direction
# and mode (charconv_fuzz); they vary with the line's number.  The
# Traditional text's lines keep their CR.
/usr/bin/python3 "$root/tests/text/make_test_text.py" "$build/text"
n=0
for file in "$build/text/zh-hans.utf8" "$build/text/zh-hant.utf8"; do
  [ -s "$file" ] || { echo "ci-fuzz: the test text $file is missing or empty" >&2; exit 1; }
  share=$((n + (lines + 1) / 2))
  while [ "$n" -lt "$share" ] && [ "$n" -lt "$lines" ] && IFS= read -r line; do
    n=$((n + 1))
    utf16="$(mktemp)"
    printf '%s' "$line" | iconv -f UTF-8 -t UTF-16LE >"$utf16" 2>/dev/null || : >"$utf16"
    { byte $((3 + n % 2)); byte $((n * 37 % 128)); printf '%s' "$line"; } >"$generated/segment/utf8-$n"
    { byte $((n % 3)); byte $((n * 53 % 128)); cat "$utf16"; } >"$generated/segment/ucs2-$n"
    # spans_fuzz: encoding and context, then options.
    { byte $((n % 4 & 2)); byte $((n * 37 % 64)); printf '%s' "$line"; } >"$generated/spans/utf8-$n"
    { byte $((n % 4 | 1)); byte $((n * 53 % 64)); cat "$utf16"; } >"$generated/spans/ucs2-$n"
    { byte $((n % 8 & 6)); printf '%s' "$line"; } >"$generated/charconv/utf8-$n"
    { byte $((n % 8 | 1)); cat "$utf16"; } >"$generated/charconv/unicode-$n"
    # engine_diff_fuzz, UTF-8 only: options, call, preparation, configuration.
    { byte $((n * 37 % 64)); byte $((n % 4 | (n / 4 % 3) << 2 | (n / 12 % 6) << 4))
      printf '%s' "$line"; } >"$generated/engine_diff/utf8-$n"
    rm -f "$utf16"
  done <"$file"
done
echo "--- $n lines of the real text made into seeds"

failed=()
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  name="${name%_chunk}"
  mkdir -p "$corpus/$target"
  inputs=("$corpus/$target")
  for dir in "$root/fuzz/seeds/$name" "$root/fuzz/regressions/$name" "$generated/$name"; do
    [ -d "$dir" ] && inputs+=("$dir")
  done
  echo "--- $target: ${seconds} s, seed $seed"
  if ! "$build/fuzz/$target" -seed="$seed" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=8192 -fork="$fork" -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" "${inputs[@]}" >"$build/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 60 "$build/$target.log"
  else
    { grep -E '^(Done|stat::number_of_executed_units|INFO: exiting)|^#[0-9]+: cov' \
        "$build/$target.log" || true; } | tail -n 2
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]}; inputs in $artifacts:" >&2
  for artifact in "$artifacts"/*; do
    [ -f "$artifact" ] && echo "$(basename "$artifact"): $(base64 -w0 "$artifact")" >&2
  done
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets, no fault found"
