#!/usr/bin/env bash
# The GetProcAddress program of docs/windows.md as a host copies it: it
# compiles without a warning under -Wall -Wextra, and loads the
# configuration through the DLL it found at run time.
#
#   docs_example_test.sh DOC MINGW_CC INCLUDE_DIR BIN_DIR CONF_DIR WORK_DIR
#
# CONF_DIR is in a Windows form.  WINE names the Wine loader.
set -uo pipefail
[ $# -eq 6 ] || { echo "usage: $0 DOC MINGW_CC INCLUDE_DIR BIN_DIR CONF_DIR WORK_DIR" >&2; exit 2; }
doc="$1" cc="$2" include="$3" bin="$4" conf="$5" work="$6"
wine="${WINE:-/usr/lib/wine/wine64}"
mkdir -p "$work"
# The ```c block that calls GetProcAddress.
awk '/^```c$/ { block = ""; inside = 1; next }
     /^```$/ && inside { if (block ~ /GetProcAddress/) printf "%s", block; inside = 0; next }
     inside { block = block $0 "\n" }' "$doc" >"$work/getproc.c"
[ -s "$work/getproc.c" ] || { echo "no C block with GetProcAddress in $doc"; exit 1; }
if ! "$cc" -std=c99 -Wall -Wextra -Werror -O2 -I"$include" "$work/getproc.c" -o "$work/getproc.exe"; then
  echo "not ok - the program of $doc does not compile cleanly under -Wall -Wextra"
  exit 1
fi
echo "ok - compiles under -Wall -Wextra -Werror"
said="$(WINEPATH="$bin" "$wine" "$work/getproc.exe" "$conf" </dev/null 2>&1 | tr -d '\r')"
if [ "$said" != "loaded $conf" ]; then
  echo "not ok - getproc.exe \"$conf\" said: $said"
  exit 1
fi
echo "ok - loads $conf"
