#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (or $1):
# everything, or only the targets named after the build directory.
#
#   scripts/build.sh [BUILD_DIR [TARGET...]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
targets=()
[ $# -gt 1 ] && targets=(--target "${@:2}")
"$root/scripts/setup-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
