#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh [plain|asan|tsan|fuzz]   (default plain)
# Trees: build/ (plain), build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer),
# build-tsan/ (ThreadSanitizer), build-fuzz/ (clang: the libFuzzer targets of tests/fuzz
# over the instrumented libraries; see scripts/run-fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-plain}
case "$kind" in
  plain) dir=build; san="" ;;
  asan)  dir=build-asan; san=address ;;
  tsan)  dir=build-tsan; san=thread ;;
  fuzz)  dir=build-fuzz; san=fuzz ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
jobs=$(nproc)
# ccache, where installed, lets several work trees of one machine share compiled objects.
launcher=()
compilers=()
[ "$kind" = fuzz ] && compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTIS_SANITIZE="$san" "${compilers[@]}" "${launcher[@]}" >/dev/null
fi
if [ "$kind" = fuzz ]; then
  cmake --build "$dir" -j "$jobs" --target fuzz_targets
else
  cmake --build "$dir" -j "$jobs"
fi
