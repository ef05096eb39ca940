#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# manpages-zh: the Chinese manual pages that the tests' text is made from
# (tests/text/make_test_text.py).  python3-build ... patchelf: the wheel
# (setup.py, tests/python/test_wheel.py).
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libfriso-dev friso-dict
  libicu-dev
  opencc
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev valgrind jq g++-mingw-w64-x86-64
  python3
  python3-dev pybind11-dev python3-pytest python3-dask python3-distributed
  python3-setuptools python3-wheel python3-build python3-venv python3-pip patchelf
  manpages-zh
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
