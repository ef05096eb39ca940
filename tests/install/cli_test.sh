#!/usr/bin/env bash
# cwseg from the command line, case by case.  Runs the build tree's cwseg
# with no --config, so every case also exercises the default configuration.
#
# usage: cli_test.sh [--threads] CWSEG CONF_DIR SAMPLE_TEXT TRADITIONAL_TSV TEXT_DIR
#   --threads  only the cases of several threads: -j N against -j 1 byte for
#              byte on the test text of TEXT_DIR (the first 1,000 lines of
#              zh-hans.utf8, LF line ends, then zh-hant.utf8, CR LF and empty
#              lines: half a megabyte), and words coming out of a pipe before
#              it is closed; without it, every other case
set -u
group=main
if [ "${1:-}" = --threads ]; then
  group=threads
  shift
fi
cwseg=$1 conf=$2 sample=$3 traditional=$4 texts=$5

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1

passed=0 failed=0
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

# run ARGS...: runs cwseg with the redirections the arguments name; leaves
# stdout in out.txt, stderr in err.txt, the exit status in $status.
run() {
  local args=() input=/dev/null output=out.txt arg
  for arg in "$@"; do
    case $arg in
      '<'*) input=${arg#<} ;;
      '>'*) output=${arg#>} ;;
      *) args+=("$arg") ;;
    esac
  done
  "$cwseg" "${args[@]}" <"$input" >"$output" 2>err.txt
  status=$?
  [ "$output" = out.txt ] || : >out.txt
}

fail() {
  failed=$((failed + 1))
  echo "not ok - $1: $2"
  sed 's/^/    stdout: /' out.txt | head -20
  sed 's/^/    stderr: /' err.txt | head -20
}

# check NAME CONDITION...: one case whose condition is a shell test.
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok - $name"
  else
    fail "$name" "condition failed: $*"
  fi
}
# same_output NAME "ARGS1" "ARGS2": both runs succeed with the same,
# non-empty standard output, byte for byte.
same_output() {
  local name=$1 first_status
  # shellcheck disable=SC2086 # splitting the arguments is the point
  run $2
  cp out.txt first.txt
  first_status=$status
  # shellcheck disable=SC2086
  run $3
  if [ "$first_status" -ne 0 ] || [ "$status" -ne 0 ]; then
    fail "$name" "exit status $first_status and $status"
  elif ! [ -s out.txt ] || ! cmp -s first.txt out.txt; then
    fail "$name" "outputs differ"
    diff first.txt out.txt | head -10
  else
    passed=$((passed + 1))
    echo "ok - $name"
  fi
}
# same_run NAME "ARGS1" "ARGS2": both runs end with the same status, standard
# output and standard error, byte for byte.
same_run() {
  local name=$1 first_status
  # shellcheck disable=SC2086 # splitting the arguments is the point
  run $2
  cp out.txt first.txt
  cp err.txt first-err.txt
  first_status=$status
  # shellcheck disable=SC2086
  run $3
  if [ "$first_status" -ne "$status" ] || ! cmp -s first.txt out.txt ||
    ! cmp -s first-err.txt err.txt; then
    fail "$name" "exit status $first_status and $status, or the outputs differ"
    diff first-err.txt err.txt | head -10
  else
    passed=$((passed + 1))
    echo "ok - $name"
  fi
}
# json_lines FILE: every line of FILE is one JSON object.
json_lines() {
  python3 -c 'import json, sys
for line in sys.stdin:
    assert isinstance(json.loads(line), dict)' <"$1" >/dev/null 2>&1
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}


# Inputs.  The UTF-16 files hold the same text as sample.txt.
cp "$sample" sample.txt
cp -r "$conf" conf
{ printf '\xef\xbb\xbf'; cat sample.txt; } >utf8-bom.txt
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE sample.txt; } >le.txt
{ printf '\xfe\xff'; iconv -f UTF-8 -t UTF-16BE sample.txt; } >be.txt
iconv -f UTF-8 -t UTF-16LE sample.txt >le-nobom.txt
iconv -f UTF-8 -t UTF-16BE sample.txt >be-nobom.txt
printf '今天\xff上午\n' >bad8.txt
printf '今天上午\n讲座\xc3(\n' >bad8-lines.txt
# Inside long runs of Chinese characters, which are checked eight at a time:
# a surrogate (ED A0 80), an overlong form (E0 80 80), a cut sequence.
run10=今天上午市图书馆举办
printf '%s\xed\xa0\x80%s\n' "$run10" "$run10" >run-surrogate.txt
printf '%s%s\xe0\x80\x80%s\n' "$run10" 一 "$run10" >run-overlong.txt
printf '%s%s\xe4\xb8(%s\n' "$run10$run10" 一二 "$run10" >run-cut.txt
printf '\xff\xfe\xca\x4e\x00\xd8\x29\x59' >bad16.txt # 今, a lone high surrogate, 天
printf '\xff\xfe\x00\xd8\x20\x00\x00\xdc' >apart16.txt # lone D800, a blank, lone DC00
printf '\xff\xfeA' >odd16.txt
printf '今天\r\n\r\n上午\r\n' >crlf.txt
printf '2024\r\n2025\r\n' >crlf-digits.txt
printf 'abc123' >alnum.txt
printf 'A\x00b\x00' >alpha16.txt # Ab
printf 'say "hi" \\ back\x01slash' >escapes.txt
: >empty.txt
mkdir nolex && sed 's|^friso.lex_dir = .*|friso.lex_dir = missing/|' conf/friso.ini >nolex/friso.ini
mkdir frisoengine && sed "s|^friso.lex_dir = .*|friso.lex_dir = $PWD/conf/dict/|; s|^kavri.engine = .*|kavri.engine = friso|" conf/friso.ini >frisoengine/friso.ini
# GB18030, made by iconv: the sample, the same with GB18030's mark, and 你,
# a byte that starts nothing, 好.  (cwseg.exe decodes GB18030 with Windows'
# code page 54936 instead of ICU; tests/windows compares it with these
# results where the code page exists, which under Wine it does not.)
iconv -f UTF-8 -t GB18030 sample.txt >gb.txt
{ printf '\x84\x31\x95\x33'; cat gb.txt; } >gb-bom.txt
printf '\xc4\xe3\xff\xba\xc3' >bad-gb.txt
{ printf '\xef\xbb\xbf'; cat bad8.txt; } >bad8-bom.txt
printf 'hello world\n' | iconv -f UTF-8 -t UTF-16LE >asc16.txt # every other byte NUL
printf '讲座\n今天\0上午\n' >nul.txt
printf '今天\0上午' | iconv -f UTF-8 -t UTF-16LE >nul16.txt
# 今天, NUL, then a run that starts with U+FFFE, 好; a second line 讲座.
printf '\xff\xfe\xca\x4e\x29\x59\x00\x00\xfe\xff\x7d\x59\x0a\x00\xb2\x8b\xa7\x5e\x0a\x00' >fffe-run16.txt
printf '   ' >blanks.txt
for i in $(seq 12); do printf '好\xff\n'; done >many-bad.txt
{ printf '\xff\xfe'; printf '今\n' | iconv -f UTF-8 -t UTF-16LE; printf 'x'; } >odd16-lines.txt
printf '\n\n' >blank.txt
# Big5 (code page 950), made by iconv from traditional text; one character
# that reads as GB18030 (啊) and as Big5 (陜) alike; 今, a byte 0xFF, which
# Big5 never uses, 天; 今, a lead byte before a blank, 天, a lead byte at
# the end.
printf '我們今天去臺灣的圖書館借書\n經濟發展與環境保護並重\n臺北市政府宣布明年將增加教育經費\n' >trad.txt
iconv -f UTF-8 -t BIG5 trad.txt >big5.txt
printf '\xb0\xa1\n' >either.txt
printf '\xa4\xb5\xff\xa4\xd1' >bad-big5.txt
printf '\xa4\xb5\xa4 \xa4\xd1\xa4' >cut-big5.txt
# Configurations that do not load, each for one reason.
mkdir -p dirini/friso.ini
mkdir nolexdir && grep -v '^friso.lex_dir' conf/friso.ini >nolexdir/friso.ini
# A line longer than friso's line buffer: refused before friso reads it.
mkdir longline && { printf '#%0300d\n' 0; cat conf/friso.ini; } >longline/friso.ini
# A lexicon whose second line friso's 1024-byte line buffer cannot take.
mkdir -p longlex/dict && sed 's|^friso.lex_dir.*|friso.lex_dir = dict/|' conf/friso.ini >longlex/friso.ini
printf '__LEX_CJK_WORDS__ :[\n    lex-main.lex;\n]\n' >longlex/dict/friso.lex.ini
{ echo 今天; printf '中%.0s' $(seq 1500); echo; } >longlex/dict/lex-main.lex
mkdir noslash && ln -s ../conf/dict noslash/dict &&
  sed 's|^friso.lex_dir = .*|friso.lex_dir = dict|' conf/friso.ini >noslash/friso.ini
# 170 bytes of folder and the 5 of dict/: more than friso's 159.
deep=deep/$(printf '%0164d' 0)
mkdir -p "$deep" && cp conf/friso.ini "$deep"/

# User words: one file of good words (a comment, blanks around a word, a CR
# LF line end, full-width forms and capitals, a word past friso's max_len of
# 5, and one of 21 characters, the 63 bytes that friso holds), and one file
# per kind of bad line.
printf '# product names\n凯瑞分词器\n中华人民共和国\n  ＩＰｈｏｎｅ手机壳 \r\n\nNode.JS\n' >words.dict
printf '天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋\n' >long63.dict
printf '凯瑞分词器发布了，中华人民共和国，ＩＰＨＯＮＥ手机壳和iphone手机壳\n' >user.txt
printf '天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋\n' >long63.txt
printf '好词\n\xff坏\n' >bad-utf8.dict
printf '好词\n甲/乙\n' >bad-slash.dict
printf '好／词\n' >bad-wide-slash.dict
printf '好\001词\n' >bad-control.dict
printf '好 词\n' >bad-blank.dict
printf '天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收\n' >bad-long.dict
printf '\xef\xbb\xbf凯瑞分词器\n' >bom.dict # as Windows editors save UTF-8
printf '好词\n\xef\xbb\xbf凯瑞\n' >bad-bom.dict

# ---------------------------------------------------------------------------
# Several threads.  The text is large enough for a whole file to be cut into
# parts; its UTF-16 copy has a byte-order mark.
# ---------------------------------------------------------------------------
threads_group() {
  local text
  for text in "$texts/zh-hans.utf8" "$texts/zh-hant.utf8"; do
    if ! [ -s "$text" ]; then
      echo "not ok - test text: $text is missing or empty (the build makes it from manpages-zh)"
      failed=$((failed + 1))
      finish
    fi
  done
  { head -n 1000 "$texts/zh-hans.utf8"; cat "$texts/zh-hant.utf8"; } >big.txt
  iconv -f UTF-8 -t UTF-16 big.txt >big16.txt
  iconv -f UTF-8 -t GB18030 big.txt >big-gb.txt
  { head -n 600 big.txt; printf '讲座\000持续\n'; tail -n +601 big.txt; } >big-nul.txt

  # -j 4 must print what -j 1 prints, byte for byte.
  local jobs_cases name args
  jobs_cases=$(cat <<'EOF_JOBS'
raw words of a file cut into parts    | --raw big.txt
frequencies of a file cut into parts  | big.txt
frequencies of parts, clr-alnum       | --clr-alnum -F tsv big.txt
raw words of lines                    | --raw --lines big.txt
frequencies of lines, jsonl           | -F jsonl --lines big.txt
words format                          | -F words big.txt
total over lines                      | --total --lines big.txt
total over parts, json                | --total -F json big.txt
UTF-16 parts                          | --raw big16.txt
frequencies of UTF-16 parts           | -F tsv big16.txt
frequencies of parts with a NUL       | -F tsv big-nul.txt
total over UTF-8 and UTF-16 parts     | --total -F tsv big.txt big16.txt big-nul.txt
GB18030 lines                         | -F words --from gb18030 big-gb.txt
several files, several kinds          | --raw sample.txt big.txt le.txt big16.txt
EOF_JOBS
)
  while IFS='|' read -r name args; do
    same_output "-j 4 as -j 1: $(trim "$name")" "-j 1 $args" "-j 4 $args"
  done <<<"$jobs_cases"

  # On one thread a file's table comes from one frequency call; cut into
  # parts, its words are counted from the raw calls, also for --total.
  same_output "--total of a file in parts as its own table" "-j 1 -F tsv big.txt" \
    "-j 4 --total -F tsv big.txt"
  same_output "--total of a UTF-16 file in parts as its own table" "-j 1 -F tsv big16.txt" \
    "-j 4 --total -F tsv big16.txt"

  # Over 2 MB, a whole file's UTF-8 is checked in stretches on several
  # threads: an ill-formed byte in the last one refuses it as on one thread.
  { cat big.txt big.txt big.txt big.txt big.txt; printf 'ab\xffcd\n'; } >big-bad.txt
  local first_err first_status
  run -j 1 big-bad.txt
  first_err=$(cat err.txt) first_status=$status
  run -j 4 big-bad.txt
  if [ "$first_status" -ne 1 ] || [ "$status" -ne 1 ] || [ "$first_err" != "$(cat err.txt)" ]; then
    fail "-j 4 as -j 1: ill-formed byte in the last stretch" \
      "exit status $first_status and $status, messages: $first_err / $(cat err.txt)"
  else
    passed=$((passed + 1))
    echo "ok - -j 4 as -j 1: ill-formed byte in the last stretch"
  fi

  # A whole UTF-8 file is cut while it is read: a later part that is not
  # well-formed, a NUL past the first part, a byte-order mark and a pipe
  # give what one thread gives, messages and exit status included.
  { cat big.txt; printf 'ab\xffcd\n'; cat big.txt; } >big-late-bad.txt
  { printf '\xef\xbb\xbf'; cat big.txt; } >big-bom.txt
  local read_cases
  read_cases=$(cat <<'EOF_READ'
ill-formed after some parts, refused  | -F tsv big-late-bad.txt
ill-formed, then another file         | --raw big-late-bad.txt big.txt
ill-formed after some parts, repaired | --replace-invalid -F tsv big-late-bad.txt
repaired, raw words and offsets       | --replace-invalid --raw -F tsv --offsets big-late-bad.txt
a NUL after the first part            | -F tsv big-nul.txt
byte-order mark, raw words and offsets | --raw -F tsv --offsets big-bom.txt
EOF_READ
)
  while IFS='|' read -r name args; do
    same_run "-j 4 as -j 1: $(trim "$name")" "-j 1 $args" "-j 4 $args"
  done <<<"$read_cases"
  local piped
  piped=$(cat big.txt | "$cwseg" -j 4 -F tsv - 2>&1)
  run -j 1 -F tsv "<big.txt" -
  check "-j 4 as -j 1: a whole file from a pipe" test "$piped" = "$(cat out.txt)"

  stream_case "words of a line before the pipe is closed, one thread" \
    $'今天\t0' $'讲座\t0' -j 1 --raw --lines -F tsv
  stream_case "words of a line before the pipe is closed, four threads" \
    '"word": "上午"' '"word": "讲座"' -j 4 --raw --lines -F jsonl
  stream_case "words format before the pipe is closed" \
    '今天 上午' '讲座' -j 4 -F words
}

# stream_case NAME FIRST LAST ARGS...: cwseg ARGS reads a pipe; a first line
# goes in, and its words (FIRST) must come out while the pipe is still open;
# then a second line (LAST) and the end of the input.  The only time limit
# is a generous one against a hang.
stream_case() {
  local name=$1 first=$2 last=$3
  shift 3
  rm -f fifo out.txt
  : >out.txt
  mkfifo fifo
  timeout 300 "$cwseg" "$@" <fifo >out.txt 2>err.txt &
  local pid=$! waited=0 seen=no alive=no
  exec 3>fifo
  (printf '今天上午\n' >&3) 2>/dev/null
  until grep -qF "$first" out.txt || [ "$waited" -ge 1200 ]; do
    sleep 0.05
    waited=$((waited + 1))
  done
  grep -qF "$first" out.txt && seen=yes
  kill -0 "$pid" 2>/dev/null && alive=yes
  (printf '讲座\n' >&3) 2>/dev/null
  exec 3>&-
  wait "$pid"
  status=$?
  if [ "$seen" != yes ]; then
    fail "$name" "the first line's words did not come out within a minute"
  elif [ "$alive" != yes ]; then
    fail "$name" "cwseg ended before its input did"
  elif [ "$status" -ne 0 ] || ! grep -qF "$last" out.txt; then
    fail "$name" "exit status $status, or the last line's words missing"
  else
    passed=$((passed + 1))
    echo "ok - $name"
  fi
}

if [ "$group" = threads ]; then
  threads_group
  finish
fi

# One case a row, fields separated by " | ":
#   name | exit status | check | expected | arguments
# check: out / err   stdout / stderr contains `expected`
#        out! / err! stdout / stderr does not contain it
#        out=        stdout is exactly `expected`
# `expected` is read with printf %b (\t, \n, \xHH).  Arguments are split at
# blanks; "<FILE" feeds standard input, ">FILE" takes standard output.
# Every case whose arguments ask for json must print one valid document,
# and every one that asks for jsonl one valid object a line.
cases=$(cat <<'EOF_CASES'
frequency table sorted, most frequent first | 0 | out   | freq  pos  word\n   4    0  。\n   4    0  了 | sample.txt
frequency summary                 | 0 | out   | total 58, distinct 42, max 4\n | sample.txt
raw words in text order           | 0 | out   | pos  word\n  0  今天\n  0  上午\n  0  ， | --raw sample.txt
final line break is no word      | 0 | out!  | \\n | --raw sample.txt
standard input when no file       | 0 | out   |   3    0  讲座 | <sample.txt
standard input as -               | 0 | out   | pos  word\n  0  今天 | --raw - <sample.txt
lines are labelled pieces         | 0 | out   | ==> sample.txt:3 <==\npos  word\n  0  并 | --raw --lines sample.txt
lines drop CR LF and empty lines  | 0 | out=  | source\tline\tword\tpos\ncrlf.txt\t1\t今天\t0\ncrlf.txt\t3\t上午\t0\n | --lines --raw -F tsv crlf.txt
several files are labelled        | 0 | out   | \n==> le.txt <==\nfreq  pos  word\n | sample.txt le.txt
tsv frequencies                   | 0 | out   | word\tfreq\tpos\n。\t4\t0\n | --format tsv sample.txt
tsv raw                           | 0 | out   | word\tpos\n今天\t0\n上午\t0\n | --format=tsv --raw sample.txt
tsv labels several files          | 0 | out   | source\tword\tfreq\tpos\n | -F tsv sample.txt le.txt
tsv labels a file's rows          | 0 | out   | \nle.txt\t讲座\t3\t0\n | -F tsv sample.txt le.txt
tsv escapes words                 | 0 | out   | \\\\\t0\n | -F tsv --raw escapes.txt
json frequencies                  | 0 | out   | {"word": "讲座", "freq": 3, "pos": 0} | --format json sample.txt
json totals                       | 0 | out   | "count": 42, "sum_freq": 58, "max_freq": 4 | -F json sample.txt
json raw lines                    | 0 | out   | {"source": "sample.txt", "line": 4, "words": [ | -F json --raw --lines sample.txt
json escapes quotes              | 0 | out   | {"word": "\\"", "pos": 0},\n      {"word": "hi", | -F json --raw escapes.txt
json escapes backslash            | 0 | out   | {"word": "\\\\", "pos": 0} | -F json --raw escapes.txt
json escapes control characters   | 0 | out   | {"word": "\\u0001", "pos": 0} | -F json --raw escapes.txt
json several files, one document  | 0 | out   | "source": "be.txt" | -F json sample.txt be.txt
json with no piece                | 1 | out=  | {\n  "pieces": []\n}\n | -F json empty.txt
UTF-8 byte-order mark is no word  | 0 | out!  | \xef\xbb\xbf | --raw utf8-bom.txt
UTF-16 byte-order mark is no word | 0 | out!  | \xef\xbb\xbf | --raw le.txt
filter digits                     | 0 | out!  | 120 | --raw --clr-digit sample.txt
numbers kept without the filter   | 0 | out   |   0  120\n | --raw sample.txt
no word kept: raw prints nothing  | 0 | out=  |  | --raw --clr-alnum alnum.txt
no word kept: empty table         | 0 | out=  | total 0, distinct 0, max 0\n | --clr-alnum alnum.txt
no word kept in UTF-16            | 0 | out=  |  | --raw --clr-alpha --from utf-16le alpha16.txt
missing file                      | 1 | err   | cwseg: nosuch.txt: No such file or directory | nosuch.txt
missing file, others still done   | 1 | out   |   3    0  讲座 | nosuch.txt sample.txt
directory as a file               | 1 | err   | cwseg: conf: Is a directory | conf
configuration that does not load  | 1 | err   | cwseg: cannot load configuration from /nonexistent/: there is no /nonexistent/friso.ini | --config /nonexistent sample.txt
friso.ini that cannot be read     | 1 | err   | cwseg: cannot load configuration from dirini/: cannot read dirini/friso.ini: it is a directory | --config dirini sample.txt
friso.ini without lex_dir         | 1 | err   | cwseg: cannot load configuration from nolexdir/: nolexdir/friso.ini sets no friso.lex_dir | --config nolexdir sample.txt
friso.ini line beyond friso's     | 1 | err   | cwseg: cannot load configuration from longline/: longline/friso.ini, line 1: 301 bytes, and friso reads at most 255 a line | --config longline sample.txt
lexicon line beyond friso's      | 1 | err   | cwseg: cannot load configuration from longlex/: longlex/dict/lex-main.lex, line 2: 4500 bytes, and friso reads at most 1023 a line | --config longlex sample.txt
lex_dir without its final slash   | 1 | err   | cwseg: cannot load the lexicon of noslash/friso.ini: lex_dir 'dict' (noslash/dic/) holds no friso.lex.ini that lists a word; friso reads a relative lex_dir without its last character, so end it with '/' | --config noslash sample.txt
configuration dir without slash   | 0 | out   |   3    0  讲座 | --config conf sample.txt
ill-formed UTF-8 refused, where   | 1 | err   | cwseg: bad8.txt:1: ill-formed UTF-8 text at byte offset 6 (--replace-invalid | bad8.txt
a surrogate in a run of Chinese   | 1 | err   | cwseg: run-surrogate.txt:1: ill-formed UTF-8 text at byte offset 30 | run-surrogate.txt
an overlong form in a run         | 1 | err   | cwseg: run-overlong.txt:1: ill-formed UTF-8 text at byte offset 33 | run-overlong.txt
a cut sequence in a run, by lines | 1 | err   | cwseg: run-cut.txt:1: ill-formed UTF-8 text at byte offset 66 | --lines run-cut.txt
ill-formed UTF-8 names its line   | 1 | err   | cwseg: bad8-lines.txt:2: ill-formed UTF-8 text | --lines bad8-lines.txt
ill-formed UTF-8, others printed  | 1 | out   | ==> bad8-lines.txt:1 <== | --lines bad8-lines.txt
ill-formed UTF-8 replaced         | 0 | out   |   0  今天\n  0  \xef\xbf\xbd\n  0  上午 | --raw --replace-invalid bad8.txt
ill-formed UTF-16 refused, where  | 1 | err   | cwseg: bad16.txt:1: ill-formed UTF-16 text at byte offset 4 | bad16.txt
ill-formed UTF-16 refused, raw    | 1 | err   | cwseg: bad16.txt:1: ill-formed UTF-16 text at byte offset 4 | --raw bad16.txt
ill-formed UTF-16 replaced        | 0 | out   |   0  今\n  0  \xef\xbf\xbd\n  0  天 | --raw --replace-invalid bad16.txt
UTF-16 lone surrogates kept apart | 1 | err   | cwseg: apart16.txt:1: ill-formed UTF-16 text at byte offset 2 | apart16.txt
UTF-16 lone surrogates, replaced  | 0 | out=  | pos  word\n  0  \xef\xbf\xbd\n  0  \xef\xbf\xbd\n | --raw --replace-invalid apart16.txt
UTF-16 with an odd byte count     | 1 | err   | cwseg: odd16.txt: UTF-16 text with an odd number of bytes | odd16.txt
mark contradicting --from         | 1 | err   | cwseg: le.txt: the byte-order mark contradicts --from | --from utf-16be le.txt
empty file                        | 1 | err   | cwseg: empty.txt: empty input | empty.txt
empty file among others           | 0 | err   | cwseg: empty.txt: empty input | empty.txt sample.txt
empty standard input              | 1 | err   | cwseg: (standard input): empty input | </dev/null
only empty lines                  | 1 | err   | cwseg: blank.txt: empty input | --lines blank.txt
unknown option                    | 2 | err   | cwseg: unrecognized option '--bogus'\nTry 'cwseg --help' for more information. | --bogus sample.txt
bad format value                  | 2 | err   | cwseg: invalid argument 'xml' for '--format' | --format xml sample.txt
bad encoding value                | 2 | err   | cwseg: invalid argument 'latin1' for '--from' | --from latin1 sample.txt
missing option argument           | 2 | err   | cwseg: option '--from' requires an argument | sample.txt --from
empty configuration argument      | 2 | err   | cwseg: '--config' needs a directory | --config= sample.txt
help                              | 0 | out   | Usage: cwseg [OPTION]... [FILE]...\n | --help
help names --replace-invalid      | 0 | out   |       --replace-invalid | -h
version                           | 0 | out   | cwseg (kavri-cwseg) 1.0.0\nWord segmentation by friso | --version
version names the engine          | 0 | out   | \nengine: fast\n | --version
version names friso's engine      | 0 | out   | \nengine: friso\n | --config frisoengine --version
full disk                         | 1 | err   | cwseg: write error: No space left on device\n | sample.txt >/dev/full
full disk, several threads        | 1 | err   | cwseg: write error: No space left on device\n | -j 4 --lines sample.txt le.txt >/dev/full
lexicon that did not load         | 1 | err   | cwseg: cannot load the lexicon of nolex/friso.ini: lex_dir 'missing/' (nolex/missing/) | --config nolex sample.txt
friso splits a word               | 0 | out!  | 凯瑞分词器 | --raw user.txt
user word comes out whole         | 0 | out   | pos  word\n  0  凯瑞分词器\n | --raw --user-dict words.dict user.txt
user word longer than max_len     | 0 | out   | \n  0  中华人民共和国\n | --raw --user-dict words.dict user.txt
user word in any width and case   | 0 | out   | \n  0  iphone手机壳\n  0  和\n  0  iphone手机壳\n | --raw --user-dict words.dict user.txt
user word of 63 bytes             | 0 | out=  | pos  word\n  0  天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋\n | --raw --user-dict long63.dict long63.txt
user dicts are repeatable         | 0 | out   | \n  0  凯瑞分词器\n | --raw --user-dict long63.dict --user-dict words.dict user.txt
user word counted                 | 0 | out   |    2    0  iphone手机壳\n | --user-dict words.dict user.txt
user dict missing                 | 1 | err   | cwseg: nosuch.dict: No such file or directory | --user-dict nosuch.dict sample.txt
user dict with a byte-order mark  | 0 | out   | pos  word\n  0  凯瑞分词器\n | --raw --user-dict bom.dict user.txt
bad user line: a mark inside      | 1 | err   | cwseg: bad-bom.dict:2: U+FEFF, a byte-order mark, inside the line | --user-dict bad-bom.dict sample.txt
bad user line: ill-formed UTF-8   | 1 | err   | cwseg: bad-utf8.dict:2: ill-formed UTF-8 | --user-dict bad-utf8.dict sample.txt
bad user line: slash              | 1 | err   | cwseg: bad-slash.dict:2: '/' separates the fields | --user-dict bad-slash.dict sample.txt
bad user line: full-width slash   | 1 | err   | cwseg: bad-wide-slash.dict:1: '/' separates the fields | --user-dict bad-wide-slash.dict sample.txt
bad user line: control character  | 1 | err   | cwseg: bad-control.dict:1: control character U+0001 | --user-dict bad-control.dict sample.txt
bad user line: blank in the word  | 1 | err   | cwseg: bad-blank.dict:1: a blank inside a word | --user-dict bad-blank.dict sample.txt
bad user line: past 63 bytes      | 1 | err   | cwseg: bad-long.dict:1: word of 66 bytes; friso holds at most 63 | --user-dict bad-long.dict sample.txt
bad user line: nothing segmented  | 1 | out=  |  | --raw --user-dict words.dict --user-dict bad-slash.dict sample.txt
make-config segments no file      | 2 | err   | cwseg: '--make-config' segments no FILE | --make-config made sample.txt
help names --user-dict            | 0 | out   |       --user-dict=FILE | --help
words: the text back, line by line | 0 | out  | 今天 上午 ， 市 图书馆 举办 了 一场 关于 人工智能 的 公开 讲座 。\n来自 三 所 | -F words sample.txt
words keep empty lines            | 0 | out=  | 今天\n\n上午\n | --format=words crlf.txt
words of only empty lines         | 1 | out=  | \n\n | -F words blank.txt
words delimiter                   | 0 | out   | 今天/上午/，/市/图书馆 | -F words -d / sample.txt
words long delimiter option       | 0 | out   | \n来自,三,所,大学 | -F words --delimiter=, sample.txt
words: a refused line stays a line | 1 | out= | 今天 上午\n\n | -F words bad8-lines.txt
words: the refused line is named  | 1 | err   | cwseg: bad8-lines.txt:2: ill-formed UTF-8 text at byte offset 19 | -F words bad8-lines.txt
words of standard input           | 0 | out   | 讲座 持续 了 两个 小时 | -F words <sample.txt
delimiter without words format    | 2 | err   | cwseg: '--delimiter' goes with '--format words' only | -d / sample.txt
jsonl one object a piece          | 0 | out   | {"source": "sample.txt", "line": 1, "count": 14, "sum_freq": 14, "max_freq": 1, "words": [{"word": "。", "freq": 1, "pos": 0}, {"word": | -F jsonl --lines sample.txt
jsonl raw                         | 0 | out   | }]}\n{"source": "sample.txt", "line": 2, "words": [{"word": "来自", "pos": 0}, | -F jsonl --raw --lines sample.txt
jsonl whole file                  | 0 | out   | {"source": "sample.txt", "count": 42, "sum_freq": 58, "max_freq": 4, "words": [{"word": "。", "freq": 4, "pos": 0}, | -F jsonl sample.txt
total sums every piece            | 0 | out   | total 116, distinct 42, max 8\n | --total sample.txt le.txt
total is one table                | 0 | out!  | ==> | --total sample.txt le.txt
total tsv has no source column    | 0 | out   | word\tfreq\tpos\n。\t8\t0\n | --total -F tsv sample.txt be.txt
total json                        | 0 | out   | {\n  "total": {"pieces": 2, "count": 42, "sum_freq": 116, "max_freq": 8, "words": [\n      {"word": "。", "freq": 8, "pos": 0}, | --total -F json sample.txt le.txt
total json counts lines           | 0 | out   | {"pieces": 4, "count": 42, "sum_freq": 58, "max_freq": 4, | --total -F json --lines sample.txt
total jsonl                       | 0 | out   | {"pieces": 2, "count": 42, "sum_freq": 116, "max_freq": 8, "words": [{"word": "。", "freq": 8, "pos": 0}, | --total -F jsonl sample.txt utf8-bom.txt
total with raw refused            | 2 | err   | cwseg: '--total' sums frequencies: it does not go with '--raw' | --total --raw sample.txt
total with words refused          | 2 | err   | cwseg: '--total' does not go with '--format words' | --total -F words sample.txt
jobs value checked                | 2 | err   | cwseg: invalid argument 'x' for '--jobs'\nValid arguments are: 1 to 1024 threads, or 0 for one per processor | -j x sample.txt
jobs value too large              | 2 | err   | cwseg: invalid argument '5000' for '--jobs' | --jobs=5000 sample.txt
jobs 0 is one per processor       | 0 | out   |    3    0  讲座 | -j 0 sample.txt
progress forced, with the total   | 0 | err   | cwseg: 0.0 of 0.0 MB ( | --progress sample.txt
progress shows the rate           | 0 | err   | MB/s | --progress -j 1 sample.txt
progress only on a terminal       | 0 | err!  | MB/s | sample.txt
no progress                       | 0 | err!  | MB/s | --progress --no-progress sample.txt
help names the new formats        | 0 | out   | jsonl (one JSON | --help
help names --jobs                 | 0 | out   |   -j, --jobs=N | --help
help states the exit status       | 0 | out   | Exit status is 0 when every input was segmented, also when no word came\nout of it; 1 when | --help
blank text is segmented: status 0 | 0 | out=  |  | --raw <blanks.txt
GB18030 through ICU               | 0 | out   | pos  word\n  0  今天\n  0  上午 | --raw --from gb18030 gb.txt
ill-formed GB18030                | 1 | err   | cwseg: bad-gb.txt:1: ill-formed GB18030 text at byte offset 2 (--replace-invalid | --from gb18030 bad-gb.txt
ill-formed GB18030 replaced       | 0 | out   |   0  你\n  0  \xef\xbf\xbd\n  0  好 | --raw --from gb18030 --replace-invalid bad-gb.txt
GB18030 read as UTF-8: the hint   | 1 | err   | cwseg: gb.txt:1: ill-formed UTF-8 text at byte offset 0: it looks like GB18030: try --from gb18030 | gb.txt
GB18030 lines read as UTF-8       | 1 | err   | cwseg: gb.txt:2: ill-formed UTF-8 text at byte offset 53: it looks like GB18030 | --lines gb.txt
a bad byte in UTF-8 is no GB18030 | 1 | err!  | looks like | bad8.txt
GB18030 is not taken for Big5     | 1 | err!  | Big5 | gb.txt
Big5 through ICU                  | 0 | out   | pos  word\n  0  我們\n  0  今天\n  0  去\n  0  臺灣\n | --raw --from big5 big5.txt
Big5 read as UTF-8: the hint      | 1 | err   | cwseg: big5.txt:1: ill-formed UTF-8 text at byte offset 0: it looks like Big5: try --from big5\n | big5.txt
Big5 is not taken for GB18030     | 1 | err!  | GB18030 | big5.txt
GB18030 or Big5: both named       | 1 | err   | cwseg: either.txt:1: ill-formed UTF-8 text at byte offset 0: it looks like GB18030 or Big5: try --from gb18030 or --from big5\n | either.txt
ill-formed Big5                   | 1 | err   | cwseg: bad-big5.txt:1: ill-formed Big5 text at byte offset 2 (--replace-invalid | --from big5 bad-big5.txt
ill-formed Big5 replaced          | 0 | out   |   0  今\n  0  \xef\xbf\xbd\n  0  天\n | --raw --from big5 --replace-invalid bad-big5.txt
cut Big5 sequences replaced       | 0 | out=  | 今/\xef\xbf\xbd/天/\xef\xbf\xbd\n | -F words -d / --from big5 --replace-invalid cut-big5.txt
UTF-8 mark with --from big5       | 1 | err   | cwseg: utf8-bom.txt: the byte-order mark contradicts --from | --from big5 utf8-bom.txt
offset counts from the file start | 1 | err   | cwseg: bad8-lines.txt:2: ill-formed UTF-8 text at byte offset 19 | --lines bad8-lines.txt
offset counts the mark            | 1 | err   | cwseg: bad8-bom.txt:1: ill-formed UTF-8 text at byte offset 9 | bad8-bom.txt
UTF-16LE without a mark: the hint | 1 | err   | cwseg: le-nobom.txt:1: ill-formed UTF-8 text at byte offset 0: it looks like UTF-16 without a byte-order mark: try --from utf-16le | le-nobom.txt
UTF-16BE without a mark: the hint | 1 | err   | it looks like UTF-16 without a byte-order mark: try --from utf-16be | be-nobom.txt
every other byte NUL: the hint    | 0 | err   | cwseg: asc16.txt:1: NUL character: read as a line break, not kept: it looks like UTF-16 without a byte-order mark: try --from utf-16le | asc16.txt
no hint when the encoding is given | 0 | err! | looks like | --from utf-8 asc16.txt
NUL names file and line           | 0 | err   | cwseg: nul.txt:2: NUL character: read as a line break, not kept | --raw nul.txt
text after a NUL is segmented     | 0 | out   |   0  今天\n  0  上午\n | --raw nul.txt
NUL in a line                     | 0 | err   | cwseg: nul.txt:2: NUL character: read as a line break, not kept | --raw --lines nul.txt
NUL parts a line's pieces         | 0 | out=  | 讲座\n今天/上午\n | --lines -F words -d / nul.txt
NUL parts the frequencies         | 0 | out=  | word\tfreq\tpos\n上午\t1\t0\n今天\t1\t0\n讲座\t1\t0\n | -F tsv nul.txt
NUL in UTF-16                     | 0 | err   | cwseg: nul16.txt:1: NUL character | --from utf-16le nul16.txt
NUL parts UTF-16 pieces           | 0 | out=  | 今天/上午\n | -F words -d / --from utf-16le nul16.txt
a refused run takes its line back | 1 | out=  | \n讲座\n | -F words fffe-run16.txt
offsets after a NUL count it      | 0 | out=  | word\tpos\tstart\tend\n讲座\t0\t0\t6\n今天\t0\t7\t13\n上午\t0\t14\t20\n | --raw --offsets -F tsv nul.txt
UTF-8 mark with --from utf-16le   | 1 | err   | cwseg: utf8-bom.txt: the byte-order mark contradicts --from | --from utf-16le utf8-bom.txt
UTF-8 mark with --from utf-16be   | 1 | err   | cwseg: utf8-bom.txt: the byte-order mark contradicts --from | --from utf-16be utf8-bom.txt
UTF-16 mark with --from utf-8     | 1 | err   | cwseg: le.txt: the byte-order mark contradicts --from | --from utf-8 le.txt
UTF-16 mark with --from utf8      | 1 | err   | cwseg: be.txt: the byte-order mark contradicts --from | --from UTF8 be.txt
UTF-16 mark with --from gb18030   | 1 | err   | cwseg: be.txt: the byte-order mark contradicts --from | --from gb18030 be.txt
contradicting mark with --lines   | 1 | err   | cwseg: le.txt: the byte-order mark contradicts --from | --lines --from utf-8 le.txt
--from utf-16 needs a mark        | 1 | err   | cwseg: le-nobom.txt: no byte-order mark says which UTF-16 this is (--from utf-16le or utf-16be) | --from utf-16 le-nobom.txt
--from utf-16 refuses a UTF-8 mark | 1 | err  | cwseg: utf8-bom.txt: the byte-order mark contradicts --from | --from utf-16 utf8-bom.txt
--from utf-16 on an empty file    | 1 | err   | cwseg: empty.txt: empty input | --from utf-16 empty.txt
encodings the option takes        | 2 | err   | Valid arguments are: 'auto', 'utf-8', 'utf-16', 'utf-16le', 'utf-16be', 'gb18030', 'gbk', 'gb2312', 'big5', 'cp950' | --from latin1 sample.txt
ten ill-formed lines are named    | 1 | err   | cwseg: many-bad.txt:10: ill-formed UTF-8 text at byte offset 48 | --lines many-bad.txt
then one line for the rest        | 1 | err   | cwseg: many-bad.txt: further ill-formed lines are not reported | --lines many-bad.txt
the eleventh is not named         | 1 | err!  | many-bad.txt:11: | --lines many-bad.txt
odd UTF-16 after lines            | 1 | err   | cwseg: odd16-lines.txt: UTF-16 text with an odd number of bytes | --lines odd16-lines.txt
lines before an odd end printed   | 1 | out   |   0  今\n | --lines --raw odd16-lines.txt
EOF_CASES
)

# Pairs of commands that must print the same: one encoding against another.
same_cases=$(cat <<'EOF_SAME'
UTF-16LE with mark as UTF-8       | --raw sample.txt | --raw le.txt
UTF-16BE with mark as UTF-8       | --raw sample.txt | --raw be.txt
UTF-8 with mark as without        | --raw sample.txt | --raw utf8-bom.txt
--from utf-16le without mark      | --raw sample.txt | --raw --from utf-16le le-nobom.txt
--from utf-16be without mark      | --raw sample.txt | --raw --from UTF-16BE be-nobom.txt
UTF-16 frequencies as UTF-8       | sample.txt       | le.txt
UTF-16 lines as UTF-8 lines       | --lines -F json <sample.txt | --lines -F json --from utf-16be <be-nobom.txt
GB18030 as UTF-8                  | --raw sample.txt | --raw --from gb18030 gb.txt
gbk names GB18030                 | sample.txt       | --from GBK gb.txt
GB18030 lines as UTF-8 lines      | --lines -F jsonl <sample.txt | --lines -F jsonl --from gb18030 <gb.txt
GB18030 mark decides under auto   | --raw sample.txt | --raw gb-bom.txt
Big5 as UTF-8                     | -F words trad.txt | -F words --from big5 big5.txt
big-5 names Big5                  | --raw trad.txt   | --raw --from big-5 big5.txt
cp950 names Big5                  | trad.txt         | --from CP950 big5.txt
Big5 lines as UTF-8 lines         | --lines -F jsonl <trad.txt | --lines -F jsonl --from big5 <big5.txt
--from UTF8                       | --raw sample.txt | --raw --from UTF8 sample.txt
--from utf_16LE                   | --raw sample.txt | --raw --from utf_16LE le-nobom.txt
--from utf-16 takes the mark      | --raw sample.txt | --raw --from utf-16 be.txt
UTF-16 words as UTF-8 words       | -F words sample.txt | -F words le.txt
total of one file is its table    | sample.txt       | --total sample.txt
one thread as several             | --raw --lines sample.txt le.txt | -j 3 --raw --lines sample.txt le.txt
EOF_SAME
)

set -f # arguments are split at blanks, never globbed
while IFS='|' read -r name want check expected args; do
  name=$(trim "$name") want=$(trim "$want") check=$(trim "$check")
  expected=$(trim "$expected")
  # shellcheck disable=SC2086 # splitting the arguments is the point
  run $args
  expected=$(printf '%b_' "$expected") expected=${expected%_}
  case $check in
    out | out! | out=) stream=out.txt ;;
    err | err!) stream=err.txt ;;
  esac
  actual=$(cat "$stream"; printf _) actual=${actual%_}
  if [ "$status" != "$want" ]; then
    fail "$name" "exit status $status, expected $want"
  elif [ "$check" = out= ] && [ "$actual" != "$expected" ]; then
    fail "$name" "stdout is not exactly the expected text"
  elif { [ "$check" = out ] || [ "$check" = err ]; } && [[ $actual != *"$expected"* ]]; then
    fail "$name" "$check lacks the expected text"
  elif [[ $check = *! ]] && [[ $actual = *"$expected"* ]]; then
    fail "$name" "${check%!} holds text it must not"
  elif [[ " $args " = *jsonl* ]] && ! json_lines out.txt; then
    fail "$name" "stdout is not one valid JSON object a line"
  elif [[ " $args " = *json* && " $args " != *jsonl* ]] &&
    ! python3 -m json.tool out.txt >/dev/null 2>&1; then
    fail "$name" "stdout is not one valid JSON document"
  else
    passed=$((passed + 1))
    echo "ok - $name"
  fi
done <<<"$cases"

while IFS='|' read -r name first second; do
  same_output "$(trim "$name")" "$first" "$second"
done <<<"$same_cases"

# Traditional Chinese: every sentence of the lexicon fixture, one a line;
# the words the fixture names must come out whole, as written.
grep -v '^#' "$traditional" | cut -f2 >traditional.txt
run --raw --lines -F tsv traditional.txt
line=0
while IFS=$'\t' read -r form text whole; do
  [[ $form = '#'* ]] && continue
  line=$((line + 1))
  words=$(awk -F'\t' -v n="$line" '$2 == n { printf "%s|", $3 }' out.txt)
  missing=""
  for word in $whole; do [[ "|$words" = *"|$word|"* ]] || missing+=" $word"; done
  if [ "$status" -ne 0 ] || [ -n "$missing" ] || [ "${words//|/}" != "$text" ]; then
    fail "traditional $form line $line" "words $words; not whole:$missing"
  else
    passed=$((passed + 1))
    echo "ok - traditional $form line $line"
  fi
done <"$traditional"

# --raw --offsets: every word's bytes cut from the file as read, decoded in
# the file's encoding, hold the word once the blanks and line breaks are
# taken out and folded as friso folds; the offsets count from the start of
# the file, mark included, also with --lines.
offsets_hold_words() { # ENCODING FILE TSV
  python3 - "$@" <<'EOF_PY'
import sys, unicodedata
encoding, path, tsv = sys.argv[1:]
data = open(path, "rb").read()
rows = open(tsv, encoding="utf-8").read().splitlines()
cols = rows[0].split("\t")
assert cols[-4:] == ["word", "pos", "start", "end"], cols
end = 0
for row in rows[1:]:
    cells = row.split("\t")
    word, start, stop = cells[-4], int(cells[-2]), int(cells[-1])
    word = word.replace("\\n", "\n").replace("\\t", "\t")
    assert end <= start < stop <= len(data), row
    piece = data[start:stop].decode(encoding)
    kept = "".join(c for c in piece if c not in " \t\v\f\r\n") or piece[-1]
    fold = lambda t: unicodedata.normalize("NFKC", t).lower()
    assert fold(kept) == fold(word), (row, piece)
    end = stop
EOF_PY
}
for spec in "utf-8 sample.txt" "utf-8 utf8-bom.txt" "utf-16-le le.txt" "utf-16-be be.txt" \
  "gb18030 gb.txt --from gb18030" "big5 big5.txt --from big5" "utf-8 crlf.txt" \
  "utf-8 crlf-digits.txt"; do
  read -r encoding file from <<<"$spec"
  for lines in "" --lines; do
    # shellcheck disable=SC2086 # an empty option is none
    run --raw --offsets -F tsv $lines $from "$file"
    check "--offsets $lines of $file: the words where they stand" \
      eval "[ $status -eq 0 ] && offsets_hold_words $encoding $file out.txt"
  done
done
run --raw --offsets -F tsv crlf-digits.txt
check "--offsets: a kept line break holds both bytes of CR LF" grep -qxF "$(printf '\\n\t0\t4\t6')" out.txt
run --raw --offsets -F jsonl --lines crlf.txt
check "--offsets in jsonl: start and end members" grep -qF '{"word": "上午", "pos": 0, "start": 10, "end": 16}' out.txt
run --offsets -F tsv sample.txt
check "--offsets without --raw: a usage error that says why" \
  eval "[ $status -eq 2 ] && grep -qF \"'--offsets' places every word where it stands: it goes with '--raw'\" err.txt"
for format in text words; do
  run --raw --offsets -F "$format" sample.txt
  check "--offsets with -F $format: a usage error that says why" \
    eval "[ $status -eq 2 ] && grep -qF 'needs a format with a column or member for them: tsv, json or jsonl' err.txt"
done

# A named pipe given as a file is read, not mapped: opening it only to find
# it is no regular file would lose what its writer sends.
rm -f named.fifo
mkfifo named.fifo
printf '今天上午\n' >named.fifo &
timeout 60 "$cwseg" --raw -F tsv named.fifo >out.txt 2>err.txt
check "a named pipe is read whole" grep -qx $'今天\t0' out.txt
kill %% 2>/dev/null
wait

# --make-config: a directory that a host loads, written whole or not at all.
leftovers() { compgen -G '.made*' >/dev/null || compgen -G '.other*' >/dev/null; }
run --make-config made --user-dict words.dict
check "make-config writes the directory" test "$status" -eq 0 -a -f made/friso.ini -a -f made/dict/user-words.lex
check "make-config names the directory to pass" grep -qF 'made: a configuration with 4 user words; pass "made/" to kavri_cwseg_init' out.txt
check "made configuration is relocatable" grep -qx 'friso.lex_dir = dict/' made/friso.ini
check "made configuration raises max_len" grep -qx 'friso.max_len = 7' made/friso.ini
run --raw --config made user.txt
check "made configuration holds the user words" grep -qx '  0  凯瑞分词器' out.txt
touch made/marker
run --make-config made --user-dict long63.dict
check "an existing directory is kept" test "$status" -eq 1 -a -f made/marker
check "an existing directory is named" grep -q 'cwseg: made exists (--force replaces it)' err.txt
run --make-config made/ --force --user-dict long63.dict
check "--force replaces it" test "$status" -eq 0 -a ! -e made/marker -a -f made/dict/user-words.lex
check "a directory given with its separator is named as given" grep -qF 'pass "made/" to' out.txt
check "the replacement holds the new words" grep -q '^天地玄黄' made/dict/user-words.lex
run --make-config other --user-dict words.dict --user-dict bad-blank.dict
check "a bad line writes nothing" test "$status" -eq 1 -a ! -e other
run --config /nonexistent --make-config other --user-dict words.dict
check "a base that cannot be read writes nothing" test "$status" -eq 1 -a ! -e other
check "no half-written directory is left" eval '! leftovers'

# Configurations too long for friso, and a cwseg away from its own.
run --config "$deep" sample.txt
check "a folder too long for friso: the lengths" grep -qF "cwseg: cannot load configuration from $deep/: the folder's path is 170 bytes long, too long for friso, which joins it and lex_dir 'dict/' in a buffer of 160 bytes: at most 154 fit" err.txt
mkdir -p copy/bin && cp "$cwseg" copy/bin/cwseg
copy/bin/cwseg sample.txt >out.txt 2>err.txt
status=$?
check "a cwseg copied out of its bin/: status 1" test "$status" -eq 1
check "a cwseg copied out of its bin/ says where it looked" grep -qF "cwseg: no configuration found: no friso.ini in $(pwd -P)/copy/share/kavri-cwseg/ or in " err.txt
check "and names --config" grep -qF '; name the configuration directory with --config DIR' err.txt

finish
