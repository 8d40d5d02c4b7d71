#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh [plain|asan|tsan]   (default plain)
# Trees: build/ (plain), build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer),
# build-tsan/ (ThreadSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-plain}
case "$kind" in
  plain) dir=build; san="" ;;
  asan)  dir=build-asan; san=address ;;
  tsan)  dir=build-tsan; san=thread ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
jobs=$(nproc)
# ccache, where installed, lets several work trees of one machine share compiled objects.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTIS_SANITIZE="$san" "${launcher[@]}" >/dev/null
fi
cmake --build "$dir" -j "$jobs"
