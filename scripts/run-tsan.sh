#!/usr/bin/env bash
# Runs test programs of the ThreadSanitizer tree (build-tsan/tests/<name>, built by
# `ORVANTIS_BUILD_TARGETS="<names>" scripts/build.sh tsan`), TSAN_JOBS at a time (default:
# half the processors), and prints each program's output in the order of the names. Fails
# when one of them fails. The database programs need the test servers (scripts/run-tests.sh
# starts them).
#   scripts/run-tsan.sh <program names...>
set -euo pipefail
cd "$(dirname "$0")/.."
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
work=$(mktemp -d "${TMPDIR:-/tmp}/orvtsan.XXXXXX")
trap 'rm -rf "$work"' EXIT
parallel=${TSAN_JOBS:-$(( ($(nproc) + 1) / 2 ))}
running=0
for prog in "$@"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  ( began=$EPOCHREALTIME
    rc=0
    "build-tsan/tests/$prog" --gtest_brief=1 >"$work/$prog.log" 2>&1 || rc=$?
    echo "$rc $(awk -v a="$began" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')" >"$work/$prog.rc" ) &
  running=$((running + 1))
done
wait || true
status=0
for prog in "$@"; do
  read -r rc secs <"$work/$prog.rc" || { rc=1; secs=?; }
  if [ "$rc" = 0 ]; then
    echo "tsan $prog: ok (${secs} s)"
  else
    echo "tsan $prog: FAILED (exit $rc, ${secs} s)"
    status=1
  fi
  cat "$work/$prog.log"
done
exit $status
