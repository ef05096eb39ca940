#!/usr/bin/env bash
# CI: the end-to-end tests under valgrind memcheck, in build-valgrind/ (a plain
# gcc build), each ctest entry in its own process as in the ordinary suite.
# Fails on any invalid read or write, use of uninitialised memory, bad free,
# or definite or indirect leak: valgrind then exits 99, which fails the test.
# The engine lives until the process ends, so what it holds stays reachable
# and is not an error.  Forked children are checked too (their own errors
# change their exit status); exec'd programs are not traced.
#
# The configuration is friso-dict's lexicon alone (KAVRI_TRADITIONAL_LEXICON
# off): the same code runs over a lexicon that valgrind loads in half the time.
#
# Left out: oom_test, which brings its own malloc, and by default the
# many-thread segmentation test, which valgrind's one-thread-at-a-time
# scheduler stretches to five minutes (AddressSanitizer and ThreadSanitizer
# run it in scripts/ci-sanitizers.sh), and for the same reason the test of
# segmenting threads racing reloads (api.ReloadThreads), whose reloading thread
# gets one slice in five under that scheduler; valgrind still runs the reload
# table (api.Reload).
#
# Usage: scripts/ci-valgrind.sh [INCLUDE_REGEX [EXCLUDE_REGEX]]   (ctest -R / -E)
#   defaults: '^(api|preparation|lifecycle|hardening)\.'
#             '^api\.threads_test\.|^api\.ReloadThreads\.|^hardening\..*OutOfMemory|^hardening\..*AllocationPlan'
# Logs: build-valgrind/Testing/Temporary/MemoryChecker.<test number>.log
# Time on 4 cores: about 1 minute to build, 3 minutes under valgrind.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-valgrind"
jobs="${KAVRI_JOBS:-4}"
include="${1:-^(api|preparation|lifecycle|hardening)\.}"
exclude="${2:-^api\.threads_test\.|^api\.ReloadThreads\.|^hardening\..*OutOfMemory|^hardening\..*AllocationPlan}"

"$root/scripts/setup-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRI_BUILD_BENCH=OFF \
  -DKAVRI_BUILD_CLI=OFF -DKAVRI_BUILD_PYTHON=OFF -DKAVRI_TRADITIONAL_LEXICON=OFF >/dev/null
cmake --build "$build" -j "$jobs"

options=(
  --error-exitcode=99 --leak-check=full
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
  --num-callers=40 --trace-children=no
)
ctest --test-dir "$build" -T memcheck -j "$jobs" --output-on-failure --no-tests=error \
  -R "$include" -E "$exclude" \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite MemoryCheckCommandOptions="${options[*]}"
