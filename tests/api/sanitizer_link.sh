#!/bin/sh
# Linker launcher for ThreadSanitizer builds: clang 14's shared TSan runtime
# does not start on this platform, so the static runtime goes into each
# executable and the shared libraries keep undefined references to it.  Their
# --no-undefined check is therefore dropped; nothing else on the line changes.
#   cmake ... -DCMAKE_CXX_LINKER_LAUNCHER=<src>/tests/api/sanitizer_link.sh
xlinker=""
for arg do
  shift
  if [ -n "$xlinker" ]; then
    xlinker=""
    [ "$arg" = "--no-undefined" ] || set -- "$@" -Xlinker "$arg"
    continue
  fi
  case "$arg" in
    -Xlinker) xlinker=1 ;;
    -Wl,--no-undefined) ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec "$@"
