#!/usr/bin/env bash
# On a Windows without code page 54936 (Wine), cwseg.exe cannot decode
# GB18030.  That is no usage error: --from gb18030 ends with status 1 and
# the one message, without the usage hint, and a file that a GB18030
# byte-order mark names is refused with the same reason.  Skips (status 77)
# where the code page exists, as on every real Windows.
#
#   lacking_code_page.sh WINDOWS_CWSEG WORK_DIR
#
# WINE names the Wine loader.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 WINDOWS_CWSEG WORK_DIR" >&2; exit 2; }
program="$1" work="$2"
wine="${WINE:-/usr/lib/wine/wine64}"
reason="this system cannot decode GB18030 (Windows code page 54936, which this system lacks)"
if ! "$wine" "$program" --version </dev/null 2>&1 | grep -q 'code page 54936, which this system lacks'; then
  echo "skipped: this Windows has code page 54936"
  exit 77
fi
mkdir -p "$work"
printf '\304\343\272\303\n' >"$work/gb.txt"                  # 你好
printf '\204\061\225\063\304\343\272\303\n' >"$work/gb-bom.txt" # the same after GB18030's mark
fail=0
# expect NAME STATUS STDERR ARGS...: cwseg.exe ARGS ends with STATUS, prints
# nothing, and says exactly STDERR.
expect() {
  local name="$1" want="$2" said="$3"
  shift 3
  "$wine" "$program" "$@" </dev/null >"$work/out" 2>"$work/err"
  local status=$?
  local err
  err="$(tr -d '\r' <"$work/err")"
  if [ "$status" -ne "$want" ] || [ -s "$work/out" ] || [ "$err" != "$said" ]; then
    echo "not ok - $name: status $status (expected $want), standard error:"
    sed 's/^/    /' "$work/err"
    fail=1
  else
    echo "ok - $name"
  fi
}
expect "--from gb18030: status 1, the message alone" 1 "cwseg: $reason" \
  --from gb18030 "$work/gb.txt"
expect "a GB18030 mark: the file is refused with the reason" 1 "cwseg: $work/gb-bom.txt: $reason" \
  "$work/gb-bom.txt"
exit "$fail"
