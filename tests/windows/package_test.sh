#!/usr/bin/env bash
# The Windows package as a host gets it: unzipped into a folder of its own
# (with a space in its path), it holds exactly the layout the README names,
# its configuration loads from wherever it lies, and a host written from the
# README and linked against the package's import libraries segments the
# test text with the same words as on Linux.
#
#   package_test.sh ZIP WORK_DIR MINGW_CC README_HOST_C LINUX_README_HOST SAME_AS_LINUX TEXT HOST_C
#
# TEXT is the tests' Simplified Chinese text (zh-hans.utf8).  HOST_C is the
# host of the README's "Using the library from C", which the README's Windows
# section builds unchanged with CONF_DIR.
#
# WINE names the Wine loader.
set -uo pipefail
[ $# -eq 8 ] || { echo "usage: $0 ZIP WORK_DIR CC HOST_C LINUX_HOST SAME_AS_LINUX TEXT HOST_C" >&2; exit 2; }
zip="$1" work="$2" cc="$3" host_c="$4" linux_host="$5" same="$6" text="$7" plain_host_c="$8"
wine="${WINE:-/usr/lib/wine/wine64}"
fail=0
problem() { echo "package: $*"; fail=1; }

[ -f "$zip" ] || { echo "package: $zip is missing (scripts/build-windows.sh makes it)"; exit 1; }
[ -s "$text" ] || { echo "package: the test text $text is missing or empty"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
# A short path: friso joins the lexicon's folder to friso.ini's in a buffer
# of 160 bytes.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
where="$scratch/un packed"
mkdir -p "$where"
unzip -q "$zip" -d "$where" || { echo "package: cannot unzip $zip"; exit 1; }
name="$(basename "$zip" .zip)"
pkg="$where/$name"
[ -d "$pkg" ] || { echo "package: $zip does not hold the folder $name"; exit 1; }
[ "$(ls -A "$where")" = "$name" ] || problem "the zip holds more than its one folder: $(ls -A "$where")"

# --- Layout -------------------------------------------------------------------
expect_exactly() {  # expect_exactly DIR NAME...: DIR holds these files and no others
  local dir="$1"
  shift
  local want have
  want="$(printf '%s\n' "$@" | sort)"
  have="$(cd "$pkg/$dir" 2>/dev/null && find . -maxdepth 1 -type f | sed 's|^\./||' | sort)"
  [ "$want" = "$have" ] || problem "$dir/ holds [$(echo $have)], expected [$(echo $want)]"
}
expect_exactly bin friso.dll kavri_cwseg.dll kavri_charconv.dll cwseg.exe
expect_exactly include kavri_cwseg.h kavri_cscvt.h
expect_exactly lib libkavri_cwseg.dll.a libkavri_charconv.dll.a kavri_cwseg.lib kavri_charconv.lib \
  kavri_cwseg.def kavri_charconv.def
# An import library made from a .def names the DLL of its LIBRARY line.
for dll in kavri_cwseg kavri_charconv; do
  library="$(head -n 1 "$pkg/lib/$dll.def" 2>/dev/null | tr -d '\r')"
  [ "$library" = "LIBRARY $dll.dll" ] || problem "lib/$dll.def starts with \"$library\", not \"LIBRARY $dll.dll\""
done
expect_exactly share/doc/kavri-cwseg LICENSE
expect_exactly share/doc/friso LICENSE.md copyright
conf="$pkg/share/kavri-cwseg"
[ -f "$conf/friso.ini" ] || problem "share/kavri-cwseg/friso.ini is missing"
lex_dir="$(sed -n 's/^friso\.lex_dir *= *//p' "$conf/friso.ini")"
case "$lex_dir" in
  /* | [A-Za-z]:*) problem "friso.ini's lex_dir \"$lex_dir\" is not relative to its folder" ;;
esac
[ -f "$conf/$lex_dir/friso.lex.ini" ] || problem "no lexicon at share/kavri-cwseg/$lex_dir"
lexicons=$(find "$conf" -name '*.lex' | wc -l)
[ "$lexicons" -ge 10 ] || problem "only $lexicons .lex files under share/kavri-cwseg/"
crlf="$(find "$conf" \( -name '*.ini' -o -name '*.lex' \) -exec grep -l $'\r' {} + 2>/dev/null)"
[ -z "$crlf" ] || problem "CR in: $crlf (friso keeps it as part of a value or a word)"

# --- The configuration loads from where the package lies ----------------------
# cwseg.exe finds share/kavri-cwseg/ beside its bin/ without --config; a
# loaded lexicon shows in words of several characters.
words="$("$wine" "$pkg/bin/cwseg.exe" --raw "$text" 2>"$work/cwseg.err" | head -2000)"
echo "$words" | grep -q '文件' || problem "cwseg.exe without --config: no lexicon word (\"$(head -c 300 "$work/cwseg.err")\")"

# --- A host from the README, against the import libraries --------------------
mkdir -p "$work/host"
if ! "$cc" -std=c99 -Wall -Werror -O2 "$host_c" -I"$pkg/include" -L"$pkg/lib" \
    -lkavri_cwseg -lkavri_charconv -o "$work/host/readme_host.exe"; then
  problem "the README's host does not build against the package"
else
  # The host finds the DLLs through PATH, as one that ships them elsewhere would.
  WINEPATH="$pkg/bin" bash "$same" "$work/compare" "$linux_host" "$work/host/readme_host.exe" \
    "$pkg/share/kavri-cwseg/" "$text" @OUT@ || problem "the host's words differ from Linux"
fi

# --- The README's C host, built as its Windows section says -----------------
if ! "$cc" -std=c99 -Wall -Werror -O2 "$plain_host_c" -I"$pkg/include" -L"$pkg/lib" \
    -lkavri_cwseg -lkavri_charconv -DCONF_DIR="\"Z:$pkg/share/kavri-cwseg/\"" \
    -o "$work/host/host.exe"; then
  problem "the README's C host does not build against the package with CONF_DIR"
else
  WINEPATH="$pkg/bin" "$wine" "$work/host/host.exe" >"$work/host.out" 2>&1
  for line in "word 图书馆" "freq 讲座 2" "sum 16 max 2"; do
    grep -qxF "$line" <(tr -d '\r' <"$work/host.out") ||
      problem "the README's C host printed no line '$line': $(head -c 300 "$work/host.out")"
  done
fi

[ "$fail" -eq 0 ] && echo "package: layout, relocatable configuration and the README's host all hold"
exit "$fail"
