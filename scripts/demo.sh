#!/usr/bin/env bash
# Builds (installing what is missing) and segments the sample text with the
# default configuration: first every word in order, then the frequency table.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
"$root/scripts/build.sh" "$build"
sample="${1:-$root/examples/sample.txt}"
"$build/cli/cwseg" --raw "$sample"
echo
"$build/cli/cwseg" "$sample"
