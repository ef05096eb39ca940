#!/usr/bin/env bash
# Builds the Windows x86-64 package on Debian with mingw-w64, installing what
# it needs (scripts/setup-deps-windows.sh: the -posix cross compilers, Wine,
# Debian's friso source).
#
#   scripts/build-windows.sh [OUT]          (default: build-windows/)
#
# Makes, under OUT:
#   deps/friso/                        Debian's friso source, unmodified
#   cross/                             the mingw-w64 build, tests included
#                                      (scripts/ci-windows.sh runs them)
#   linux/                             the reference programs built for Linux,
#                                      which the Wine tests compare with
#   kavri-cwseg-<version>-win64/       the package, and beside it its .zip:
#     bin/      friso.dll, kavri_cwseg.dll, kavri_charconv.dll, cwseg.exe
#     lib/      the import libraries, lib*.dll.a for mingw-w64 and *.lib for
#               Visual C++, and the .def files they are made from
#     include/  kavri_cwseg.h, kavri_cscvt.h
#     share/kavri-cwseg/  friso.ini (lex_dir relative to it) and its lexicon
#     share/doc/kavri-cwseg/  our licence (LICENSE, Apache-2.0)
#     share/doc/friso/    friso's licence and Debian's copyright file
#   wineprefix/                        the Wine prefix of the tests
#
# A host unzips the package anywhere and passes "<folder>/share/kavri-cwseg/"
# to kavri_cwseg_init.  Every .ini and .lex file of the package ends its
# lines in LF: friso keeps a CR as part of a value or a word.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-windows}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
jobs="${KAVRI_JOBS:-$(nproc)}"

"$root/scripts/setup-deps-windows.sh" "$out/deps"
friso_src="$(ls -d "$out"/deps/friso/friso-*/ | head -n 1)"
friso_src="${friso_src%/}"
version="$(sed -n 's/^project(kavri-nlpml-cwseg VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
name="kavri-cwseg-$version-win64"
pkg="$out/$name"

# The Wine prefix of the tests (the build itself runs no Windows program).
export WINEPREFIX="${WINEPREFIX:-$out/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "--- making the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1 || true
fi

echo "--- Linux reference programs ($out/linux)"
cmake -S "$root" -B "$out/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRI_BUILD_BENCH=OFF >/dev/null
cmake --build "$out/linux" -j "$jobs" --target segment_dump readme_host cwseg

echo "--- Windows build ($out/cross)"
cmake -S "$root" -B "$out/cross" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRI_FRISO_SOURCE_DIR="$friso_src" \
  -DKAVRI_BUILD_BENCH=OFF \
  -DKAVRI_LINUX_BUILD_DIR="$out/linux" \
  -DKAVRI_PACKAGE_DIR="$pkg" >/dev/null
cmake --build "$out/cross" -j "$jobs"

echo "--- package $pkg.zip"
cross="$out/cross"
rm -rf "$pkg" "$pkg.zip"
mkdir -p "$pkg/bin" "$pkg/lib" "$pkg/include" "$pkg/share/doc/kavri-cwseg" "$pkg/share/doc/friso"
for file in friso.dll kavri_cwseg.dll kavri_charconv.dll cwseg.exe; do
  x86_64-w64-mingw32-strip --strip-debug -o "$pkg/bin/$file" "$cross/bin/$file"
done
for dll in kavri_cwseg kavri_charconv; do
  cp "$cross/lib/lib$dll.dll.a" "$cross/lib/$dll.lib" "$cross/lib/$dll.def" "$pkg/lib/"
done
cp "$root/kavri-cwseg/kavri_cwseg.h" "$root/kavri-charconv/kavri_cscvt.h" "$pkg/include/"
cp -R "$cross/share/kavri-cwseg" "$pkg/share/"
# The compiled lexicon that the cross build's cwseg.exe made under Wine.
cp "$cross/share/kavri-cwseg-lexicon/kavri-lexicon.bin" "$pkg/share/kavri-cwseg/"
find "$pkg/share/kavri-cwseg" \( -name '*.ini' -o -name '*.lex' \) -exec sed -i 's/\r$//' {} +
cp "$root/LICENSE" "$pkg/share/doc/kavri-cwseg/"
cp "$friso_src/LICENSE.md" "$friso_src/debian/copyright" "$pkg/share/doc/friso/"
(cd "$out" && zip -qrX "$name.zip" "$name")
echo "$pkg.zip: $(du -h "$pkg.zip" | cut -f1)"
