#!/usr/bin/env bash
# Runs one program of the Linux build and its Windows build (under Wine) with
# the same arguments, and passes when both end with the same status and give
# the same bytes.
#
#   same_as_linux.sh WORK_DIR LINUX_PROGRAM WINDOWS_PROGRAM ARG...
#
# WINE names the Wine loader (with its WINEDEBUG, WINEPREFIX in the
# environment).  An argument @OUT@ stands for the file that each side writes
# its result to; without one, the result is the program's standard output.
# STDIN, when set, names a file that both sides read as standard input.
# Paths in the arguments are Linux paths: Wine reaches them through its drive
# for /, the current drive when it runs in the build tree.
set -uo pipefail
[ $# -ge 3 ] || { echo "usage: $0 WORK_DIR LINUX_PROGRAM WINDOWS_PROGRAM ARG..." >&2; exit 2; }
work="$1"
linux="$2"
windows="$3"
shift 3
wine="${WINE:-/usr/lib/wine/wine64}"
mkdir -p "$work"

# run SIDE COMMAND...: the result in $work/SIDE.out, the status in $work/SIDE.rc.
run() {
  local side="$1"
  shift
  local args=() uses_out=0 arg
  for arg in "$@"; do
    if [ "$arg" = "@OUT@" ]; then
      args+=("$work/$side.out")
      uses_out=1
    else
      args+=("$arg")
    fi
  done
  rm -f "$work/$side.out"
  local input="${STDIN:-/dev/null}"
  if [ "$uses_out" -eq 1 ]; then
    "${args[@]}" <"$input" >"$work/$side.stdout" 2>"$work/$side.err"
  else
    "${args[@]}" <"$input" >"$work/$side.out" 2>"$work/$side.err"
  fi
  echo $? >"$work/$side.rc"
}

run linux "$linux" "$@"
run windows "$wine" "$windows" "$@"

fail=0
if [ "$(cat "$work/linux.rc")" != "$(cat "$work/windows.rc")" ]; then
  echo "exit status: Linux $(cat "$work/linux.rc"), Windows $(cat "$work/windows.rc")"
  echo "Windows standard error:"
  head -c 2000 "$work/windows.err"
  fail=1
fi
if [ ! -s "$work/linux.out" ]; then
  echo "the Linux side gave nothing to compare with:"
  head -c 2000 "$work/linux.err"
  fail=1
elif ! cmp -s "$work/linux.out" "$work/windows.out"; then
  echo "results differ (first differences, < Linux, > Windows):"
  diff "$work/linux.out" "$work/windows.out" | head -40
  fail=1
fi
if [ "$fail" -eq 0 ]; then
  echo "same status ($(cat "$work/linux.rc")) and the same $(wc -c <"$work/linux.out") bytes on Linux and Windows"
  rm -f "$work/linux.out" "$work/windows.out"  # kept only to show a difference
fi
exit "$fail"
