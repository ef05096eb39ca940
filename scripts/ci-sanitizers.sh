#!/usr/bin/env bash
# CI: the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), then the concurrency tests under ThreadSanitizer (build-tsan/),
# both built with clang.  Any report fails the step; there are no suppressions.
#
# The sanitizer runtime is linked statically into each executable, and the
# shared libraries resolve their sanitizer symbols against it when loaded.  The
# libraries are linked with --no-undefined, which such a library cannot meet,
# so a trailing "-z undefs" (the last of the two wins) lifts it for these
# builds only.  (clang 14's shared TSan runtime does not start on this
# platform, and a shared ASan runtime would have to be found at run time.)
# The Python module is left out: the interpreter that loads it has no
# sanitizer runtime.
#
# Usage: scripts/ci-sanitizers.sh [asan|tsan]...   (default: both)
# Time on 4 cores: about 4 minutes (ASan build 2, suite 1; TSan 1).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${KAVRI_JOBS:-4}"
steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(asan tsan)

"$root/scripts/setup-deps.sh"

# configure BUILD_DIR FLAGS: a clang build of the library and its tests.  C
# hosts (the C header tests) get the runtime's C++ part too, and the C++
# library it needs, for the checks compiled into the C++ libraries.
configure() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKAVRI_BUILD_BENCH=OFF -DKAVRI_BUILD_FUZZ=OFF -DKAVRI_BUILD_PYTHON=OFF \
    -DCMAKE_C_FLAGS="$2" -DCMAKE_CXX_FLAGS="$2" \
    -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2" \
    -DCMAKE_C_STANDARD_LIBRARIES="-Wl,-z,undefs -fsanitize-link-c++-runtime -lstdc++" \
    -DCMAKE_CXX_STANDARD_LIBRARIES="-Wl,-z,undefs" >/dev/null
  cmake --build "$1" -j "$jobs"
}

for step in "${steps[@]}"; do
  case "$step" in
    asan)
      echo "--- AddressSanitizer + UndefinedBehaviorSanitizer: whole suite"
      configure "$root/build-asan" \
        "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
      ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1" \
      UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
      ;;
    tsan)
      echo "--- ThreadSanitizer: concurrency tests"
      configure "$root/build-tsan" "-fsanitize=thread -fno-omit-frame-pointer"
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
        ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" \
        -R 'thread|Thread|[Cc]oncurr' --no-tests=error
      ;;
    *)
      echo "unknown step: $step (asan or tsan)" >&2
      exit 2
      ;;
  esac
done
