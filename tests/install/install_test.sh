#!/bin/sh
# Installs the build tree into a fresh prefix and uses it as a host would:
# checks what is installed, builds tests/install/host.c once through
# pkg-config and once through find_package(kavri-cwseg), runs both, and runs
# the installed cwseg with its default (installed) configuration.
#
# usage: install_test.sh BUILD_DIR SOURCE_DIR CC CMAKE PKG_CONFIG LIBDIR INCLUDEDIR BINDIR DATADIR MANDIR
set -u
build=$1 here=$2 cc=$3 cmake=$4 pkg_config=$5
libdir=$6 includedir=$7 bindir=$8 datadir=$9
shift 9
mandir=$1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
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
file $datadir/kavri-cwseg/dict/friso.lex.ini
file $datadir/kavri-cwseg/dict/lex-main.lex
file $datadir/kavri-cwseg/dict/lex-main-hant.lex
file $bindir/cwseg
file $mandir/man1/cwseg.1
EOF_PATHS

lib=$prefix/$libdir
if readelf -d "$lib/libkavri_cwseg.so.1.0.0" | grep -q 'SONAME.*\[libkavri_cwseg\.so\.1\]'; then
  ok "SONAME libkavri_cwseg.so.1"
else
  not_ok "SONAME libkavri_cwseg.so.1"
fi
exported=$(nm -D --defined-only "$lib/libkavri_cwseg.so.1.0.0" | awk '$2 == "T" { print $3 }' | sort)
if [ "$(echo "$exported" | grep -c '^kavri_cwseg_')" -eq 15 ] &&
   [ "$(echo "$exported" | grep -vc '^kavri_cwseg_')" -eq 0 ]; then
  ok "exports the 15 kavri_cwseg_ functions and nothing else"
else
  echo "$exported" >"$tmp/log"
  not_ok "exports the 15 kavri_cwseg_ functions and nothing else"
fi
# The exported targets must not need the build's friso and ICU targets.
if grep -q 'PkgConfig::' "$lib"/cmake/kavri-cwseg/*.cmake; then
  not_ok "CMake package names no PkgConfig:: target"
else
  ok "CMake package names no PkgConfig:: target"
fi

export LD_LIBRARY_PATH="$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# The words of host.c's sentence that both hosts must print.
expect_host_output() {
  expect "$1 prints words in order" "$2" "word 图书馆"
  expect "$1 counts a repeated word" "$2" "freq 讲座 2"
  expect "$1 reports the largest frequency" "$2" "sum 16 max 2"
}

# A host built with pkg-config.
pc() { PKG_CONFIG_PATH="$lib/pkgconfig" "$pkg_config" "$@"; }
conf_dir=$(pc --variable=confdir kavri-cwseg)
# shellcheck disable=SC2046 # the flags are meant to split
check "cc host.c \$(pkg-config --cflags --libs kavri-cwseg)" \
  "$cc" -o "$tmp/pc-host" "$here/host.c" $(pc --cflags --libs kavri-cwseg)
if "$tmp/pc-host" "$conf_dir" >"$tmp/pc-host.out" 2>&1; then
  ok "pkg-config host runs with confdir $conf_dir"
  expect_host_output "pkg-config host" "$tmp/pc-host.out"
else
  cp "$tmp/pc-host.out" "$tmp/log"
  not_ok "pkg-config host runs with confdir $conf_dir"
fi

# The same host on a configuration that the installed cwseg made with a user
# word that friso would split (市|图书馆).
printf '市图书馆\n' >"$tmp/user.dict"
if "$prefix/$bindir/cwseg" --make-config "$tmp/made" --user-dict "$tmp/user.dict" >"$tmp/log" 2>&1 &&
   "$tmp/pc-host" "$tmp/made/" >"$tmp/made-host.out" 2>&1; then
  ok "pkg-config host runs on a configuration made by cwseg --make-config"
  expect "the made configuration gives the user word" "$tmp/made-host.out" "word 市图书馆"
else
  cat "$tmp/made-host.out" >>"$tmp/log" 2>/dev/null
  not_ok "pkg-config host runs on a configuration made by cwseg --make-config"
fi

# A host built with find_package(kavri-cwseg); it takes the configuration
# directory from the package.
check "find_package(kavri-cwseg) configures" \
  "$cmake" -S "$here/cmake-host" -B "$tmp/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc"
check "find_package(kavri-cwseg) host builds" "$cmake" --build "$tmp/cmake-host"
if "$tmp/cmake-host/host" >"$tmp/cmake-host.out" 2>&1; then
  ok "find_package host runs with KAVRI_CWSEG_CONF_DIR"
  expect_host_output "find_package host" "$tmp/cmake-host.out"
else
  cp "$tmp/cmake-host.out" "$tmp/log"
  not_ok "find_package host runs with KAVRI_CWSEG_CONF_DIR"
fi

# The installed cwseg finds the installed configuration by itself.
printf '讲座持续了两个小时。\n' >"$tmp/in.txt"
if "$prefix/$bindir/cwseg" --raw "$tmp/in.txt" >"$tmp/cwseg.out" 2>&1; then
  ok "installed cwseg runs with its default configuration"
  expect "installed cwseg segments" "$tmp/cwseg.out" "  0  讲座"
else
  cp "$tmp/cwseg.out" "$tmp/log"
  not_ok "installed cwseg runs with its default configuration"
fi
# The configuration is relocatable: a copy anywhere loads, traditional
# words included.
cp -r "$prefix/$datadir/kavri-cwseg" "$tmp/moved-conf"
printf '我們去圖書館借書\n' >"$tmp/hant.txt"
if "$prefix/$bindir/cwseg" --raw --config "$tmp/moved-conf" "$tmp/hant.txt" >"$tmp/moved.out" 2>&1; then
  ok "a moved copy of the installed configuration loads"
  expect "the moved configuration knows traditional words" "$tmp/moved.out" "  0  圖書館"
else
  cp "$tmp/moved.out" "$tmp/log"
  not_ok "a moved copy of the installed configuration loads"
fi
if command -v groff >/dev/null; then
  # groff reports problems as warnings, with exit status 0.
  check "installed manual page formats without warnings" \
    sh -c '! groff -man -ww -z "$1" 2>&1 | grep .' sh "$prefix/$mandir/man1/cwseg.1"
fi

finish
