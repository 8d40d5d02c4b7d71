#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh [plain|asan|tsan|fuzz] [-j N|--jobs=N]   (default plain)
# Build jobs: -j N or --jobs=N, else $ORVANTIS_BUILD_JOBS, else the number of processors.
# Trees: build/ (plain), build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer),
# build-tsan/ (ThreadSanitizer), build-fuzz/ (clang: the libFuzzer targets of tests/fuzz
# over the instrumented libraries; see scripts/run-fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=plain
jobs=${ORVANTIS_BUILD_JOBS:-$(nproc)}
while [ $# -gt 0 ]; do
  case "$1" in
    -j) [ $# -ge 2 ] || { echo "build.sh: -j needs a number" >&2; exit 2; }; jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --jobs=*) jobs=${1#--jobs=}; shift ;;
    -*) echo "build.sh: unknown option: $1" >&2; exit 2 ;;
    *) kind=$1; shift ;;
  esac
done
case "$jobs" in
  ''|*[!0-9]*|0) echo "build.sh: the number of build jobs must be a whole number above 0, not '$jobs'" >&2; exit 2 ;;
esac
case "$kind" in
  plain) dir=build; san="" ;;
  asan)  dir=build-asan; san=address ;;
  tsan)  dir=build-tsan; san=thread ;;
  fuzz)  dir=build-fuzz; san=fuzz ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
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
targets=()
[ "$kind" = fuzz ] && targets=(--target fuzz_targets)
[ -n "${ORVANTIS_BUILD_TARGETS:-}" ] && read -r -a targets <<<"--target $ORVANTIS_BUILD_TARGETS"
log=$(mktemp "${TMPDIR:-/tmp}/orvbuild.XXXXXX")
trap 'rm -f "$log"' EXIT
if cmake --build "$dir" -j "$jobs" "${targets[@]}" 2>&1 | tee "$log"; then
  exit 0
fi
# The test programs are compiled in batches (cmake/OrvantisTargets.cmake): files of one batch
# whose local helpers share a name do not compile together. Such programs are compiled file
# by file in this tree from now on, and the build goes on; an error of the code itself fails
# again below.
failed=$(sed -n 's|^FAILED: .*/\([A-Za-z0-9_]*\)\.dir/Unity/unity_.*|\1|p' "$log" | sort -u)
[ -n "$failed" ] || exit 1
excluded=$(sed -n 's/^ORVANTIS_UNITY_EXCLUDE:STRING=//p' "$dir/CMakeCache.txt")
for p in $failed; do excluded="${excluded:+$excluded;}$p"; done
echo "build: the batched sources of $(echo $failed) do not compile together;" \
  "compiling them file by file (add them to ORV_TEST_UNITY_EXCLUDED in cmake/OrvantisTargets.cmake" \
  "or give their local helpers names of their own)" >&2
cmake "$dir" -DORVANTIS_UNITY_EXCLUDE="$excluded" >/dev/null
cmake --build "$dir" -j "$jobs" "${targets[@]}"
