#!/bin/sh
# Installs the build tree into a fresh prefix outside the system's
# directories and uses it as a host would, never with LD_LIBRARY_PATH:
# checks what is installed and the run paths, checks that the README's host
# and CMake project are tests/install/host.c and cmake-host/CMakeLists.txt,
# builds that host with the README's own pkg-config and CMake commands and
# with a plain cc line, runs them, and runs the installed cwseg with its
# default configuration, a moved one, and from a moved prefix.  With
# PYTHON and PYDIR (the build has the Python module), runs the README's
# Python commands with that python3 first in PATH and imports the installed
# module, also from the moved prefix.
#
# usage: install_test.sh BUILD_DIR SOURCE_DIR CC CMAKE PKG_CONFIG LIBDIR INCLUDEDIR BINDIR DATADIR
#        MANDIR [PYTHON PYDIR]
set -u
build=$1 here=$2 cc=$3 cmake=$4 pkg_config=$5
libdir=$6 includedir=$7 bindir=$8 datadir=$9
shift 9
mandir=$1
python=${2:-} pydir=${3:-}
readme=$here/../../README.md

# Everything below must find its libraries by itself.
unset LD_LIBRARY_PATH

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The README's prefix, under a home of the test's own.
home=$tmp/home
prefix=$home/.local
passed=0 failed=0

ok() { passed=$((passed + 1)); echo "ok - $1"; rm -f "$tmp/log"; }
# not_ok NAME: prints the log of what failed, if there is one.
not_ok() {
  failed=$((failed + 1))
  echo "not ok - $1"
  if [ -f "$tmp/log" ]; then sed 's/^/    /' "$tmp/log"; rm -f "$tmp/log"; fi
}
# check NAME COMMAND...: the command must succeed; its output goes to the log.
check() {
  name=$1
  shift
  if "$@" >"$tmp/log" 2>&1; then ok "$name"; else not_ok "$name"; fi
}
# expect NAME FILE TEXT: FILE must contain the line TEXT.
expect() {
  if grep -qxF "$3" "$2"; then ok "$1"; else cp "$2" "$tmp/log"; not_ok "$1: no line '$3'"; fi
}
# segments NAME OUT LINE COMMAND...: the command succeeds, and its output,
# kept in OUT, holds the line LINE.
segments() {
  local name=$1 out=$2 line=$3
  shift 3
  if "$@" >"$out" 2>&1; then
    ok "$name"
    expect "$name: the words" "$out" "$line"
  else
    cp "$out" "$tmp/log"
    not_ok "$name"
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/log" 2>&1; then
  not_ok "cmake --install"
  finish
fi
ok "cmake --install"

# What a host and a packager find, one path a line.
while read -r kind path; do
  case $kind in
    file) test -f "$prefix/$path" && ok "installed $path" || not_ok "installed $path" ;;
    link) test -L "$prefix/$path" && test -e "$prefix/$path" && ok "link $path" || not_ok "link $path" ;;
  esac
done <<EOF_PATHS
file $libdir/libkavri_cwseg.so.1.0.0
link $libdir/libkavri_cwseg.so.1
link $libdir/libkavri_cwseg.so
file $libdir/libkavri_charconv.so.1.0.0
link $libdir/libkavri_charconv.so.1
link $libdir/libkavri_charconv.so
file $includedir/kavri_cwseg.h
file $includedir/kavri_cscvt.h
file $libdir/pkgconfig/kavri-cwseg.pc
file $libdir/pkgconfig/kavri-charconv.pc
file $libdir/cmake/kavri-cwseg/kavri-cwseg-config.cmake
file $libdir/cmake/kavri-cwseg/kavri-cwseg-config-version.cmake
file $libdir/cmake/kavri-cwseg/kavri-cwseg-targets.cmake
file $datadir/kavri-cwseg/friso.ini
file $datadir/kavri-cwseg/kavri-lexicon.bin
file $datadir/kavri-cwseg/dict/friso.lex.ini
file $datadir/kavri-cwseg/dict/lex-main.lex
file $datadir/kavri-cwseg/dict/lex-main-hant.lex
file $bindir/cwseg
file $mandir/man1/cwseg.1
file $datadir/doc/kavri-cwseg/LICENSE
EOF_PATHS

lib=$prefix/$libdir
if readelf -d "$lib/libkavri_cwseg.so.1.0.0" | grep -q 'SONAME.*\[libkavri_cwseg\.so\.1\]'; then
  ok "SONAME libkavri_cwseg.so.1"
else
  not_ok "SONAME libkavri_cwseg.so.1"
fi
exported=$(nm -D --defined-only "$lib/libkavri_cwseg.so.1.0.0" | awk '$2 == "T" { print $3 }' | sort)
declared=$(grep -o '^KAVRI_CWSEG_API int32_t kavri_cwseg_[a-z0-9_]*' "$prefix/$includedir/kavri_cwseg.h" |
  awk '{ print $3 }' | sort)
if [ -n "$declared" ] && [ "$exported" = "$declared" ]; then
  ok "exports exactly the functions that the installed kavri_cwseg.h declares"
else
  { echo "exported:"; echo "$exported"; echo "declared:"; echo "$declared"; } >"$tmp/log"
  not_ok "exports exactly the functions that the installed kavri_cwseg.h declares"
fi
# The exported targets must not need the build's friso and ICU targets.
if grep -q 'PkgConfig::' "$lib"/cmake/kavri-cwseg/*.cmake; then
  not_ok "CMake package names no PkgConfig:: target"
else
  ok "CMake package names no PkgConfig:: target"
fi

# Run paths: the libraries find each other beside themselves, cwseg finds
# them from its own directory, in any prefix.
lib_from_bin=$(realpath -m --relative-to="$prefix/$bindir" "$prefix/$libdir")
while read -r file want; do
  got=$(readelf -d "$prefix/$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  if [ "$got" = "$want" ]; then
    ok "run path of $file is $want"
  else
    echo "RUNPATH: '$got'" >"$tmp/log"
    not_ok "run path of $file is $want"
  fi
done <<EOF_RUNPATHS
$libdir/libkavri_cwseg.so.1.0.0 \$ORIGIN
$libdir/libkavri_charconv.so.1.0.0 \$ORIGIN
$bindir/cwseg \$ORIGIN/$lib_from_bin
EOF_RUNPATHS
if grep -q 'INTERFACE_LINK_LIBRARIES "kavri::charconv"' "$lib"/cmake/kavri-cwseg/kavri-cwseg-targets.cmake; then
  ok "kavri::cwseg carries kavri::charconv in its interface"
else
  not_ok "kavri::cwseg carries kavri::charconv in its interface"
fi

# readme_block LANG N [SECTION]: the Nth block fenced as LANG in the
# README's section SECTION (default "Using the library from C").
readme_block() {
  awk -v fence="\`\`\`$1" -v want="$2" -v section="## ${3:-Using the library from C}" '
    /^## / { in_section = ($0 == section) }
    in_section && !grab && $0 == fence { if (++n == want) { grab = 1; next } }
    grab && $0 == "```" { exit }
    grab { print }' "$readme"
}
readme_block c 1 >"$tmp/readme-host.c"
if [ -s "$tmp/readme-host.c" ] && diff -u "$here/host.c" "$tmp/readme-host.c" >"$tmp/log"; then
  ok "the README's host is tests/install/host.c"
else
  not_ok "the README's host is tests/install/host.c"
fi
readme_block cmake 1 >"$tmp/readme-cmake.txt"
if [ -s "$tmp/readme-cmake.txt" ] &&
   diff -u "$here/cmake-host/CMakeLists.txt" "$tmp/readme-cmake.txt" >"$tmp/log"; then
  ok "the README's CMake project is tests/install/cmake-host/CMakeLists.txt"
else
  not_ok "the README's CMake project is tests/install/cmake-host/CMakeLists.txt"
fi

# The words of host.c's sentence that every host must print.
expect_host_output() {
  expect "$1 prints words in order" "$2" "word 图书馆"
  expect "$1 counts a repeated word" "$2" "freq 讲座 2"
  expect "$1 reports the largest frequency" "$2" "sum 16 max 2"
}

# The README's commands run as they stand, in a directory that holds host.c
# (and the CMake project), with HOME the test's and this build's compiler,
# pkg-config and cmake first in PATH.
mkdir -p "$tmp/tools"
ln -s "$cc" "$tmp/tools/cc"
ln -s "$pkg_config" "$tmp/tools/pkg-config"
ln -s "$cmake" "$tmp/tools/cmake"
# run_readme NAME DIR BLOCK [SECTION]: runs the README's shell block BLOCK
# (of SECTION) in DIR.
run_readme() {
  readme_block sh "$3" "${4:-}" >"$2/commands.sh"
  (cd "$2" && HOME=$home PATH="$tmp/tools:$PATH" CC=$cc sh -e ./commands.sh) \
    >"$2/out" 2>&1
}

mkdir -p "$tmp/pc-host"
cp "$here/host.c" "$tmp/pc-host/"
if run_readme "pkg-config host" "$tmp/pc-host" 1; then
  ok "the README's pkg-config commands build and run the host"
  expect_host_output "pkg-config host" "$tmp/pc-host/out"
else
  cat "$tmp/pc-host/commands.sh" "$tmp/pc-host/out" >"$tmp/log"
  not_ok "the README's pkg-config commands build and run the host"
fi

# A host that links only the segmentation library finds the converter
# library through the installed run path: at link time (the linker also
# searches a -rpath, so the first line has none) and at run time.
check "cc host.c -L\$P/lib -lkavri_cwseg links" \
  "$cc" -o "$tmp/plain-host-linked" "$here/host.c" -I"$prefix/$includedir" -L"$lib" -lkavri_cwseg
check "cc host.c -L\$P/lib -lkavri_cwseg -Wl,-rpath,\$P/lib links" \
  "$cc" -o "$tmp/plain-host" "$here/host.c" -I"$prefix/$includedir" -L"$lib" -lkavri_cwseg \
  -Wl,-rpath,"$lib"
conf_dir=$(PKG_CONFIG_PATH="$lib/pkgconfig" "$pkg_config" --variable=confdir kavri-cwseg)
if "$tmp/plain-host" "$conf_dir" >"$tmp/plain-host.out" 2>&1; then
  ok "the plain host runs with confdir $conf_dir"
  expect_host_output "plain host" "$tmp/plain-host.out"
else
  cp "$tmp/plain-host.out" "$tmp/log"
  not_ok "the plain host runs with confdir $conf_dir"
fi

# The same host on a configuration that the installed cwseg made with a user
# word that friso would split (市|图书馆).
printf '市图书馆\n' >"$tmp/user.dict"
if "$prefix/$bindir/cwseg" --make-config "$tmp/made" --user-dict "$tmp/user.dict" >"$tmp/log" 2>&1 &&
   "$tmp/pc-host/host" "$tmp/made/" >"$tmp/made-host.out" 2>&1; then
  ok "the host runs on a configuration made by cwseg --make-config"
  expect "the made configuration gives the user word" "$tmp/made-host.out" "word 市图书馆"
  test -f "$tmp/made/kavri-lexicon.bin" && ok "cwseg --make-config compiles the lexicon" ||
    not_ok "cwseg --make-config compiles the lexicon"
else
  cat "$tmp/made-host.out" >>"$tmp/log" 2>/dev/null
  not_ok "the host runs on a configuration made by cwseg --make-config"
fi

# The README's CMake project: find_package(kavri-cwseg), kavri::cwseg only,
# the configuration directory from KAVRI_CWSEG_CONF_DIR.
mkdir -p "$tmp/cmake-host"
cp "$here/host.c" "$here/cmake-host/CMakeLists.txt" "$tmp/cmake-host/"
if run_readme "find_package host" "$tmp/cmake-host" 2; then
  ok "the README's CMake commands build and run the host"
  expect_host_output "find_package host" "$tmp/cmake-host/out"
else
  cat "$tmp/cmake-host/commands.sh" "$tmp/cmake-host/out" >"$tmp/log"
  not_ok "the README's CMake commands build and run the host"
fi

# The installed cwseg finds the installed configuration by itself.
printf '讲座持续了两个小时。\n' >"$tmp/in.txt"
segments "installed cwseg runs with its default configuration" "$tmp/cwseg.out" "  0  讲座" \
  "$prefix/$bindir/cwseg" --raw "$tmp/in.txt"
# The configuration is relocatable: a copy anywhere loads, traditional
# words included.
cp -r "$prefix/$datadir/kavri-cwseg" "$tmp/moved-conf"
printf '我們去圖書館借書\n' >"$tmp/hant.txt"
segments "a moved copy of the installed configuration loads, traditional words too" \
  "$tmp/moved.out" "  0  圖書館" \
  "$prefix/$bindir/cwseg" --raw --config "$tmp/moved-conf" "$tmp/hant.txt"
# The installed manual names the configuration of this installation.
if grep -qF "$prefix/$datadir/kavri-cwseg/friso.ini" "$prefix/$mandir/man1/cwseg.1"; then
  ok "installed manual page names the installed configuration"
else
  grep -n 'friso.ini' "$prefix/$mandir/man1/cwseg.1" >"$tmp/log" 2>&1
  not_ok "installed manual page names the installed configuration"
fi
if command -v groff >/dev/null; then
  # groff reports problems as warnings, with exit status 0.
  check "installed manual page formats without warnings" \
    sh -c '! groff -man -ww -z "$1" 2>&1 | grep .' sh "$prefix/$mandir/man1/cwseg.1"
fi

# The Python module: the README's commands import it from the prefix with
# Debian's python3 first in PATH; it finds its library by its run path and
# the prefix's configuration by itself.
py_words="['今天', '上午', '，', '市', '图书馆', '举办', '了', '一场', '讲座', '。']"
py_check='import kavri_cwseg, sys
seg = kavri_cwseg.Segmenter()
print("module", kavri_cwseg.__file__)
print("config", seg.config)
print(seg.cut(sys.argv[1]))'
if [ -n "$python" ]; then
  module=$(ls "$prefix/$pydir"/kavri_cwseg/_kavri_cwseg.*.so 2>/dev/null)
  got=$(readelf -d "$module" 2>/dev/null | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  want="\$ORIGIN/$(realpath -m --relative-to="$prefix/$pydir/kavri_cwseg" "$prefix/$libdir")"
  if [ "${got%/}" = "$want" ]; then
    ok "run path of the Python module is $want"
  else
    echo "module: '$module', RUNPATH: '$got'" >"$tmp/log"
    not_ok "run path of the Python module is $want"
  fi
  ln -s "$python" "$tmp/tools/python3"
  mkdir -p "$tmp/py-readme"
  if run_readme "Python" "$tmp/py-readme" 1 "Python"; then
    ok "the README's Python commands import the installed module"
    expect "the README's Python commands print the words" "$tmp/py-readme/out" \
      "['我们', '都是', '中国人']"
  else
    cat "$tmp/py-readme/commands.sh" "$tmp/py-readme/out" >"$tmp/log"
    not_ok "the README's Python commands import the installed module"
  fi
  segments "the installed module segments with the prefix's configuration" "$tmp/py.out" \
    "$py_words" env PYTHONPATH="$prefix/$pydir" "$python" -c "$py_check" "今天上午，市图书馆举办了一场讲座。"
  expect "the installed module is the prefix's" "$tmp/py.out" \
    "module $prefix/$pydir/kavri_cwseg/__init__.py"
  expect "the installed module names the prefix's configuration" "$tmp/py.out" \
    "config $prefix/$datadir/kavri-cwseg/"
fi

# The whole prefix moved elsewhere still runs: its run paths are relative.
mv "$prefix" "$tmp/moved-prefix"
segments "cwseg of a moved prefix runs with its own configuration" \
  "$tmp/moved-prefix.out" "  0  讲座" "$tmp/moved-prefix/$bindir/cwseg" --raw "$tmp/in.txt"
if [ -n "$python" ]; then
  segments "the Python module of a moved prefix runs with its own configuration" \
    "$tmp/moved-py.out" "$py_words" env PYTHONPATH="$tmp/moved-prefix/$pydir" "$python" -c \
    "$py_check" "今天上午，市图书馆举办了一场讲座。"
  expect "the moved module names the moved configuration" "$tmp/moved-py.out" \
    "config $tmp/moved-prefix/$datadir/kavri-cwseg/"
fi

finish
