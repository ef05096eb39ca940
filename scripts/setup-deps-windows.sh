#!/usr/bin/env bash
# Installs what the Windows cross build needs on top of the Linux build's
# packages, and fetches Debian's friso source into a folder of the build tree.
#
#   scripts/setup-deps-windows.sh FRISO_SRC_PARENT
#
# Afterwards FRISO_SRC_PARENT/friso holds `apt-get source friso`, unmodified
# (friso-1.6.4+ds/ and the files that apt-get downloaded beside it); the
# folder is kept from one run to the next and refetched only when missing.
#
# The source needs a deb-src entry.  The one written here mirrors every deb
# entry of /etc/apt/sources.list.d/debian.sources (same URIs, suites,
# components and key), in a file of its own, so that running this again
# changes nothing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -eq 1 ] || { echo "usage: $0 FRISO_SRC_PARENT" >&2; exit 2; }
friso_parent="$1"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

"$root/scripts/setup-deps.sh"

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 dpkg-dev zip unzip googletest
  llvm lld
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# deb-src mirror of the deb entries: each stanza of debian.sources whose
# Types holds "deb", with Types set to deb-src and its comments dropped.
deb_sources=/etc/apt/sources.list.d/debian.sources
src_sources=/etc/apt/sources.list.d/kavri-debian-src.sources
if [ -f "$deb_sources" ]; then
  wanted="$(awk '
    function flush() {
      if (is_deb && body != "") { printf "%sTypes: deb-src\n%s", sep, body; sep = "\n" }
      body = ""; is_deb = 0
    }
    /^[[:space:]]*$/ { flush(); next }
    /^#/ { next }
    /^Types:/ { for (i = 2; i <= NF; ++i) if ($i == "deb") is_deb = 1; next }
    { body = body $0 "\n" }
    END { flush() }' "$deb_sources")"
  if [ -n "$wanted" ] && [ "$(cat "$src_sources" 2>/dev/null)" != "$wanted" ]; then
    echo "writing $src_sources (deb-src beside $deb_sources)"
    printf '%s\n' "$wanted" | $sudo tee "$src_sources" >/dev/null
    $sudo apt-get update -qq
  fi
fi
if ! apt-cache showsrc friso 2>/dev/null | grep -q '^Package: friso'; then
  $sudo apt-get update -qq
fi

if ! ls -d "$friso_parent"/friso/friso-*/src >/dev/null 2>&1; then
  rm -rf "$friso_parent/friso"
  mkdir -p "$friso_parent/friso"
  echo "fetching Debian's friso source into $friso_parent/friso"
  (cd "$friso_parent/friso" && apt-get source -qq friso)
fi
