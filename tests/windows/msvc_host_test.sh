#!/usr/bin/env bash
# The package's MSVC import libraries as a Visual C++ host uses them:
#   - each lib/*.lib imports exactly what its DLL exports, by name;
#   - msvc_host.c, compiled for the MSVC ABI (clang --target
#     x86_64-pc-windows-msvc) and linked by lld-link against
#     lib/kavri_cwseg.lib and lib/kavri_charconv.lib, imports every function
#     it calls from kavri_cwseg.dll and kavri_charconv.dll, the names the
#     .def files' LIBRARY lines give;
#   - under Wine, with the package's DLLs, it loads its configuration and
#     segments a sentence (its exit status names a failed step).
# No MSVC headers or C runtime are needed: the host has none, and the only
# other import library, KERNEL32's for ExitProcess, is made here.
#
#   msvc_host_test.sh PKG_DIR WORK_DIR CLANG LLD_LINK DLLTOOL OBJDUMP NM HOST_C
#
# WINE names the Wine loader.
set -uo pipefail
[ $# -eq 8 ] || { echo "usage: $0 PKG_DIR WORK_DIR CLANG LLD_LINK DLLTOOL OBJDUMP NM HOST_C" >&2; exit 2; }
pkg="$1" work="$2" clang="$3" lld_link="$4" dlltool="$5" objdump="$6" nm="$7" host_c="$8"
wine="${WINE:-/usr/lib/wine/wine64}"
fail=0
problem() { echo "msvc host: $*"; fail=1; }

[ -d "$pkg/lib" ] || { echo "msvc host: $pkg is missing (scripts/build-windows.sh makes it)"; exit 1; }
rm -rf "$work"
mkdir -p "$work"

# The names of the export table of DLL ("[Ordinal/Name Pointer] Table"), sorted.
exports_of() {
  "$objdump" -p "$1" | awk '
    /^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
    table && /^[ \t]+\[ *[0-9]+\] / { print $NF; next }
    { table = 0 }' | sort
}
# The functions that IMAGE imports from DLL, sorted.
imports_of() {
  "$objdump" -p "$1" | awk -v dll="$2" '
    /^[ \t]+DLL Name: / { current = tolower($NF); next }
    current == tolower(dll) && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z_0-9]+/ { print $3; next }
    /^[ \t]*$/ { current = "" }' | sort
}

# --- Each .lib against its DLL -------------------------------------------------
for dll in kavri_cwseg kavri_charconv; do
  want="$(exports_of "$pkg/bin/$dll.dll")"
  have="$("$nm" "$pkg/lib/$dll.lib" 2>/dev/null | sed -n 's/^[0-9a-f]* [A-Za-z] __imp_//p' | sort)"
  [ -n "$want" ] && [ "$want" = "$have" ] ||
    problem "lib/$dll.lib imports [$(echo $have)], $dll.dll exports [$(echo $want)]"
done

# --- A host in the MSVC ABI ---------------------------------------------------
printf 'LIBRARY KERNEL32.dll\nEXPORTS\n    ExitProcess\n' >"$work/kernel32.def"
"$dlltool" -m i386:x86-64 -d "$work/kernel32.def" -l "$work/kernel32.lib" ||
  { echo "msvc host: cannot make kernel32.lib"; exit 1; }
if ! "$clang" --target=x86_64-pc-windows-msvc -ffreestanding -std=c11 -O2 -Wall -Wextra -Werror \
    -I"$pkg/include" -DCONF_DIR="\"Z:$pkg/share/kavri-cwseg/\"" -c "$host_c" -o "$work/host.obj"; then
  echo "msvc host: msvc_host.c does not compile for x86_64-pc-windows-msvc"
  exit 1
fi
if ! "$lld_link" /nologo /entry:HostStart /subsystem:console /nodefaultlib /out:"$work/host.exe" \
    "$work/host.obj" "$pkg/lib/kavri_cwseg.lib" "$pkg/lib/kavri_charconv.lib" "$work/kernel32.lib"; then
  echo "msvc host: lld-link cannot link the host against the package's .lib files"
  exit 1
fi

# What the object calls through __imp_ pointers, the EXE must import from
# the DLL of the matching library.
calls="$("$nm" "$work/host.obj" | sed -n 's/^ *U __imp_//p' | sort)"
for pair in kavri_cwseg.dll:kavri_cwseg_ kavri_charconv.dll:kavri_cscvt_ KERNEL32.dll:ExitProcess; do
  dll="${pair%%:*}" prefix="${pair#*:}"
  want="$(echo "$calls" | grep "^$prefix")"
  have="$(imports_of "$work/host.exe" "$dll")"
  [ -n "$want" ] && [ "$want" = "$have" ] ||
    problem "host.exe imports [$(echo $have)] from $dll, its object calls [$(echo $want)]"
done

WINEPATH="$pkg/bin" "$wine" "$work/host.exe" >"$work/host.out" 2>&1
status=$?
[ "$status" -eq 0 ] || problem "host.exe under Wine ended with status $status (msvc_host.c names the step; 53: a DLL did not load)"

[ "$fail" -eq 0 ] && echo "msvc host: the .lib files match their DLLs, and an MSVC-ABI host links against them and runs"
exit "$fail"
