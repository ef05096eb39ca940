#!/usr/bin/env bash
# Runs COMMAND... when cwseg.exe can decode GB18030, and otherwise skips
# (status 77): cwseg.exe decodes it with Windows' code page 54936, which
# every Windows has and Wine (8.0 at least) has not.
#
#   needs_gb18030.sh WINDOWS_CWSEG COMMAND...
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: $0 WINDOWS_CWSEG COMMAND..." >&2; exit 2; }
program="$1"
shift
wine="${WINE:-/usr/lib/wine/wine64}"
if "$wine" "$program" --version </dev/null 2>&1 | grep -q 'code page 54936, which this system lacks'; then
  echo "skipped: this Windows (Wine?) has no code page 54936, so cwseg.exe cannot decode GB18030"
  exit 77
fi
exec "$@"
