#!/usr/bin/env bash
# CI: compiles the libraries for Windows x86-64 with mingw-w64, without
# linking, so that the _WIN32 branches (DllMain, the kernel mutex, the
# dllexport/dllimport macros) keep compiling.  Objects go to build-mingw/.
#
# Checked beyond compiling:
#   - the segmentation objects export exactly the functions that the public
#     header declares, and the converter object exports its own;
#   - DllMain is defined and the mutex uses the kernel calls, not pthreads;
#   - the public headers compile as C99 and C11 for a host (dllimport side).
# friso's header is plain C with a Windows branch and is used as installed;
# ICU's headers are used from /usr/include/unicode through a directory that
# holds only them, so that no glibc header is mixed into the Windows build.
#
# Time: about 20 seconds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-mingw"
cxx=x86_64-w64-mingw32-g++
cc=x86_64-w64-mingw32-gcc

"$root/scripts/setup-deps.sh"
rm -rf "$out"
mkdir -p "$out/include"
ln -s /usr/include/unicode "$out/include/unicode"

compile() {  # compile SOURCE FLAGS...
  local source="$1"
  shift
  echo "  $cxx -c ${source#"$root"/}"
  "$cxx" -std=c++17 -Wall -Wextra -O2 "$@" -c "$source" \
    -o "$out/$(basename "${source%.cpp}").o"
}

echo "--- compiling for x86_64-w64-mingw32"
for source in "$root"/kavri-charconv/*.cpp; do
  compile "$source" -DKAVRI_CSCVT_BUILDING -I"$root/kavri-charconv" -I"$out/include"
done
for source in "$root"/kavri-cwseg/*.cpp; do
  compile "$source" -DKAVRI_CWSEG_BUILDING -I"$root/kavri-cwseg" -I"$root/kavri-charconv" \
    -I/usr/include/friso
done

# exported OBJECT...: the names that the objects ask the linker to export.
exported() {
  for object in "$@"; do
    x86_64-w64-mingw32-objcopy -O binary --only-section=.drectve "$object" "$object.drectve"
    grep -ao 'export:"*[A-Za-z_0-9]*' "$object.drectve" | sed 's/export:"*//'
  done | sort -u
}

# declared HEADER PREFIX: the exported functions that a public header declares.
declared() {
  grep -oE "_API int32_t ${2}[a-z0-9_]+" "$1" | sed 's/.* //' | sort -u
}

echo "--- checking the Windows branches"
fail=0
cwseg_objects=("$out"/kavri_cwseg*.o)
if ! diff <(declared "$root/kavri-cwseg/kavri_cwseg.h" kavri_cwseg_) \
          <(exported "${cwseg_objects[@]}"); then
  echo "kavri-cwseg: exports differ from the header (< header, > objects)" >&2
  fail=1
fi
if ! diff <(declared "$root/kavri-charconv/kavri_cscvt.h" kavri_cscvt_) \
          <(exported "$out"/kavri_cscvt.o); then
  echo "kavri-charconv: exports differ from the header (< header, > objects)" >&2
  fail=1
fi
symbols="$(x86_64-w64-mingw32-nm "${cwseg_objects[@]}")"
grep -q ' T DllMain$' <<<"$symbols" || { echo "DllMain is not defined" >&2; fail=1; }
for call in CreateMutexA WaitForSingleObject ReleaseMutex CloseHandle; do
  grep -q "__imp_$call\$" <<<"$symbols" || { echo "the mutex does not call $call" >&2; fail=1; }
done
if grep -q 'pthread_mutex' <<<"$symbols"; then
  echo "the Windows build refers to pthread mutexes" >&2
  fail=1
fi

host="$out/host.c"
cat >"$host" <<'EOF'
/* A Windows host sees the dllimport side of both headers. */
#include "kavri_cwseg.h"
#include "kavri_cscvt.h"
#if !defined(_WIN32)
#error "_WIN32 is not defined"
#endif
int32_t (*const seg)(kavri_cwseg_handle_t *, const kavri_cwseg_options_t *, const char *,
                     uint64_t, kavri_cwseg_wordfreq_list_t **) = kavri_cwseg_seg_utf8;
EOF
for std in c99 c11; do
  echo "  $cc -std=$std -fsyntax-only host.c"
  "$cc" -std="$std" -pedantic-errors -Wall -Werror -fsyntax-only \
    -I"$root/kavri-cwseg" -I"$root/kavri-charconv" "$host" || fail=1
done

[ "$fail" -eq 0 ] && echo "mingw-w64: all sources compile and the Windows branches check out"
exit "$fail"
