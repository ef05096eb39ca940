#!/usr/bin/env bash
# A long fuzzing session, by hand: the CI fuzz step with a longer time, a
# fresh random seed, several processes per target and a corpus that is kept
# in build-fuzz/corpus-long/ and grows from one session to the next.
#
# Usage: scripts/fuzz-long.sh [SECONDS [TARGET...]]
#   SECONDS  run time per target (default 3600)
#   TARGET   segment_fuzz, engine_diff_fuzz, charconv_fuzz, charconv_chunk_fuzz
#            (default all)
# Environment: FUZZ_FORK (processes per target, default half the cores),
# FUZZ_LINES (lines of the real text made into seeds, default 400).
#
# A fault stops that target and leaves its input in build-fuzz/artifacts/.
# Once fixed, the input belongs in fuzz/regressions/<name>/, where
# hardening.segment_fuzz_replay and hardening.engine_diff_fuzz_replay (and
# the CI fuzz step) keep replaying it.
#
# Examples:
#   scripts/fuzz-long.sh                      # every target for an hour
#   scripts/fuzz-long.sh 600 segment_fuzz     # ten minutes of segment_fuzz
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-3600}"
[ $# -gt 0 ] && shift
cores="$(nproc)"

export FUZZ_SECONDS="$seconds"
export FUZZ_SEED=0
export FUZZ_FORK="${FUZZ_FORK:-$(( cores > 1 ? cores / 2 : 1 ))}"
export FUZZ_LINES="${FUZZ_LINES:-400}"
export FUZZ_CORPUS="$root/build-fuzz/corpus-long"
[ $# -gt 0 ] && export FUZZ_TARGETS="$*"
exec "$root/scripts/ci-fuzz.sh"
