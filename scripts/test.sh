#!/usr/bin/env bash
# Builds (installing what is missing) and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
"$root/scripts/build.sh" "$build"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
# pytest's result line of each Python test file, which ctest keeps in its log.
log="$build/Testing/Temporary/LastTest.log"
if [ -f "$log" ]; then
  awk '/^[0-9]+\/[0-9]+ Testing: python\./ { name = $3 }
       name != "" && / passed/ && / in [0-9.]+s/ { print "pytest " name ": " $0; name = "" }' "$log"
fi
exit "$status"
