#!/usr/bin/env bash
# Writes the Big5 inputs that cwseg.exe (code page 950) and Linux's cwseg
# (ICU's windows-950-2000) must read alike:
#   WORK/sample-big5.txt      the traditional sentences of the lexicon fixture
#                             that Big5 can write, made by iconv
#   WORK/bad-big5.txt         ill-formed sequences of every kind: a byte
#                             0xFF, a lead byte before a blank, before a
#                             newline and at the end, a pair that maps to
#                             nothing (0xC8 0x7F is no pair, 0xA3 0xFE maps
#                             to nothing), 0x80
#   WORK/big5-every-pair.txt  every byte from 0x80 and every lead byte with
#                             every second byte, one a line
#
#   big5_inputs.sh WORK TRADITIONAL_TSV
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 WORK TRADITIONAL_TSV" >&2; exit 2; }
work="$1" traditional="$2"
mkdir -p "$work"
grep -v '^#' "$traditional" | cut -f2 | while IFS= read -r line; do
  printf '%s\n' "$line" | iconv -f UTF-8 -t BIG5 2>/dev/null || true
done >"$work/sample-big5.txt"
[ -s "$work/sample-big5.txt" ] || { echo "no sentence of $traditional is Big5" >&2; exit 1; }
printf '\244\265\377\244\321\n\244\265\244 \244\321\244\n\310\177\243\376\200\n\244' >"$work/bad-big5.txt"
/usr/bin/python3 - "$work/big5-every-pair.txt" <<'EOF_PY'
import sys
with open(sys.argv[1], "wb") as out:
    for first in range(0x80, 0x100):
        out.write(bytes([first, 0x0A]))
    for lead in range(0x81, 0xFF):
        for second in range(0x100):
            out.write(bytes([lead, second, 0x0A]))
EOF_PY
