#!/usr/bin/env bash
# Builds (installing what is missing) and segments the sample text with the
# default configuration: first every word in order, then the frequency table.
# It builds only what it runs: the two libraries, cwseg and the configuration
# (kavri_conf writes build/share/kavri-cwseg/); scripts/test.sh builds the
# rest in the same build directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
"$root/scripts/build.sh" "$build" cwseg kavri_conf
sample="${1:-$root/examples/sample.txt}"
"$build/cli/cwseg" --raw "$sample"
echo
"$build/cli/cwseg" "$sample"
