#!/usr/bin/env bash
# Builds the fuzz tree (build-fuzz/, clang: libFuzzer + AddressSanitizer + UBSan) and runs
# every fuzz target of tests/fuzz for a few seconds, starting from a copy of its seed corpus
# (tests/fuzz/corpus/<name>/; the tree stays as it is). A crash, leak or sanitizer report
# fails the script and prints the input that reproduces it.
#   scripts/run-fuzz.sh [seconds per target (default 8)] [target names...]
# The targets run side by side, FUZZ_JOBS at a time (default: the number of processors), each
# for the full time; their reports are printed in the order of the names.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-8}
shift || true
if ! out=$(bash scripts/build.sh fuzz 2>&1); then
  echo "$out" | grep -v '^\[' | tail -60
  echo "fuzz: the fuzz tree does not build"
  exit 1
fi

export ASAN_OPTIONS=${FUZZ_ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${FUZZ_UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
work=$(mktemp -d "${TMPDIR:-/tmp}/orvfuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do
    n=$(basename "$f" .cpp)
    targets+=("${n%_fuzz}")
  done
fi

# One target: runs it and writes its report to $work/<name>/report; its exit status is 0 when
# it found nothing.
fuzz_one() {
  local name=$1 corpus="$work/$1/corpus" log="$work/$1/log" report="$work/$1/report"
  mkdir -p "$corpus" "$work/$name/crashes"
  [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$corpus/"
  if (cd "$work/$name" && "$root/build-fuzz/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/$name/crashes/" \
        "$corpus" >"$log" 2>&1); then
    echo "fuzz $name: ok ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)" >"$report"
    return 0
  fi
  {
    echo "fuzz $name: FAILED"
    grep -E -A40 "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY|deadly signal" "$log" | head -80
    local crash
    for crash in "$work/$name/crashes/"*; do
      [ -f "$crash" ] || continue
      echo "reproducer ($crash, $(stat -c %s "$crash") bytes), base64:"
      base64 -w 76 "$crash" | head -40
      echo "run it again: build-fuzz/fuzz/${name}_fuzz <file>"
    done
  } >"$report"
  return 1
}

root=$PWD
parallel=${FUZZ_JOBS:-$(nproc)}
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  mkdir -p "$work/$name"
  ( fuzz_one "$name" && touch "$work/$name/ok" ) &
  running=$((running + 1))
done
wait || true

status=0
for name in "${targets[@]}"; do
  cat "$work/$name/report" 2>/dev/null || echo "fuzz $name: FAILED (no report)"
  [ -f "$work/$name/ok" ] || status=1
done
exit $status
