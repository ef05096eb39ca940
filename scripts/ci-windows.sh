#!/usr/bin/env bash
# CI: builds the Windows x86-64 package (scripts/build-windows.sh) and runs
# its tests under Wine through ctest, each program started by the
# toolchain's emulator (/usr/lib/wine/wine64, WINEDEBUG=-all), with one Wine
# prefix and one persistent wineserver for the whole run.  The comparisons
# with Linux run the Linux programs built by the same script beside them.
#
# Everything goes to build-windows/ (or $1).  Wine's allocator is slow when
# several threads allocate at once: the thread tests check results, never
# time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-windows}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
export WINEPREFIX="$out/wineprefix"
export WINEDEBUG=-all
wineserver=/usr/lib/wine/wineserver

start=$SECONDS
"$root/scripts/build-windows.sh" "$out"
built=$SECONDS

# One persistent wineserver for every test, so that no test pays Wine's
# start-up, and the prefix's services started here, with no pipe of ours
# open (a service started by a test program would hold that test's output
# open as long as the server lives).  Both go with the run.
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wineserver" -p </dev/null >/dev/null 2>&1 || true
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$out/cross" --output-on-failure -j "${KAVRI_JOBS:-$(nproc)}"
echo "windows: built in $((built - start)) s, tested under Wine in $((SECONDS - built)) s"
