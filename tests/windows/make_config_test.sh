#!/usr/bin/env bash
# cwseg.exe --make-config with a path as a Windows user types it (a drive
# letter, backslashes, a folder with a space) says the directory back in
# that form, with its trailing backslash, and kavri_cwseg_init loads the
# very string it printed.
#
#   make_config_test.sh WINDOWS_CWSEG DLL_LOAD_TEST CONF_DIR TARGET
#
# TARGET is the Windows path of the directory to make.  WINE names the Wine
# loader.
set -uo pipefail
[ $# -eq 4 ] || { echo "usage: $0 WINDOWS_CWSEG DLL_LOAD_TEST CONF_DIR TARGET" >&2; exit 2; }
program="$1" load_test="$2" conf="$3" target="$4"
wine="${WINE:-/usr/lib/wine/wine64}"
said="$("$wine" "$program" --config "$conf" --make-config "$target" --force </dev/null | tr -d '\r')"
expected="$target: a configuration with 0 user words; pass \"$target\\\" to kavri_cwseg_init"
if [ "$said" != "$expected" ]; then
  printf 'not ok - cwseg.exe said\n    %s\nexpected\n    %s\n' "$said" "$expected"
  exit 1
fi
echo "ok - cwseg.exe names the directory in the form given"
dir="${said#*pass \"}"
dir="${dir%\" to kavri_cwseg_init}"
"$wine" "$load_test" "$dir" </dev/null || { echo "not ok - kavri_cwseg_init(\"$dir\")"; exit 1; }
echo "ok - kavri_cwseg_init loads it as printed"
