#!/usr/bin/env bash
# Runs GoogleTest programs of a build tree whole: all tests of a program in one process, or a
# large program split into shards (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX), each shard a process
# of its own; TEST_JOBS processes at a time (default: the processors). This is much cheaper than
# a process per test (ctest) where starting a program costs much, as under the sanitizers, and it
# shows tests that pass only alone. Prints one line per program (its slowest shard's time) and
# the output of each failed shard, then "N passed, N failed" (programs); fails when one failed.
#   scripts/run-whole.sh TREE [program names...]   (default: every TREE/tests/*_tests)
# Environment:
#   TEST_SHUFFLE_SEED=N    each shard runs its tests in a shuffled order (--gtest_shuffle
#                          --gtest_random_seed=N); without it the tests run in their own order
#   TEST_SHARD_TESTS=N     about N tests per shard (default 60; at most twice TEST_JOBS shards)
#   TEST_SHARD_DB_TESTS=N  the same for the database programs (*_db_tests, *_pg_tests,
#                          *_mariadb_tests), whose tests take longer (default 6; at most four
#                          times TEST_JOBS shards: the largest of them holds more work than
#                          all the others, and smaller shards of it end closer together)
#   TEST_TIMEOUT=S         seconds one shard may take (default 1200)
#   TEST_EXCLUDE=P1:P2     tests left out of this run in every program (GoogleTest filter
#                          patterns, as after --gtest_filter=-)
# The database programs need the test servers' environment (scripts/run-tests.sh sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:?usage: scripts/run-whole.sh TREE [program names...]}
shift
jobs=${TEST_JOBS:-$(nproc)}
per_shard=${TEST_SHARD_TESTS:-60}
per_db_shard=${TEST_SHARD_DB_TESTS:-6}
limit=${TEST_TIMEOUT:-1200}
work=$(mktemp -d "${TMPDIR:-/tmp}/orvwhole.XXXXXX")
# On the way out (also when stopped) the shards still running end with the script.
stop_shards() {
  local pid
  for pid in $(jobs -p); do pkill -TERM -P "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
}
trap 'stop_shards; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  for f in "$tree"/tests/*_tests; do
    [ -x "$f" ] && programs+=("$(basename "$f")")
  done
fi
order=()
[ -n "${TEST_SHUFFLE_SEED:-}" ] && order=(--gtest_shuffle "--gtest_random_seed=$TEST_SHUFFLE_SEED")
exclude=()
[ -n "${TEST_EXCLUDE:-}" ] && exclude=("--gtest_filter=-$TEST_EXCLUDE")

# The tests of each program (listed side by side), then its shards, the largest first:
# "<tests per shard> <program> <shard> <shards>" per line.
for prog in "${programs[@]}"; do
  ( "$tree/tests/$prog" --gtest_list_tests "${exclude[@]}" >"$work/$prog.list" 2>"$work/$prog.list.err" || true ) &
done
wait
: >"$work/queue"
for prog in "${programs[@]}"; do
  count=$(grep -c '^  ' "$work/$prog.list" || true)
  size=$per_shard
  most=$((2 * jobs))
  case "$prog" in *_db_tests | *_pg_tests | *_mariadb_tests) size=$per_db_shard most=$((4 * jobs)) ;; esac
  if [ "$count" = 0 ]; then
    # no test or a program that does not start: run it once, its own output says which
    shards=1
  else
    shards=$(( (count + size - 1) / size ))
    [ "$shards" -le "$most" ] || shards=$most
  fi
  echo "$shards" >"$work/$prog.shards"
  for ((i = 0; i < shards; i++)); do
    echo "$(( (count * per_shard / size) / shards )) $prog $i $shards" >>"$work/queue"
  done
done

run_shard() {
  local prog=$1 index=$2 shards=$3 began rc=0
  began=$EPOCHREALTIME
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$index \
    timeout -k 10 "$limit" "$tree/tests/$prog" --gtest_brief=1 "${order[@]}" "${exclude[@]}" \
    >"$work/$prog.$index.log" 2>&1 </dev/null || rc=$?
  echo "$rc $(awk -v a="$began" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')" >"$work/$prog.$index.rc"
}

running=0
while read -r _ prog index shards; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_shard "$prog" "$index" "$shards" &
  running=$((running + 1))
done < <(sort -k1,1nr -k2,2 "$work/queue")
wait || true

passed=0
failed=0
for prog in "${programs[@]}"; do
  shards=$(cat "$work/$prog.shards")
  ok=1
  slowest=0
  for ((i = 0; i < shards; i++)); do
    read -r rc secs <"$work/$prog.$i.rc" 2>/dev/null || { rc=1; secs=0; }
    slowest=$(awk -v a="$slowest" -v b="$secs" 'BEGIN { print (b > a ? b : a) }')
    [ "$rc" = 0 ] || ok=0
  done
  if [ "$ok" = 1 ]; then
    passed=$((passed + 1))
    printf 'ok      %7.1f s  %s (%d shards)\n' "$slowest" "$prog" "$shards"
    continue
  fi
  failed=$((failed + 1))
  printf 'FAILED  %7.1f s  %s (%d shards)\n' "$slowest" "$prog" "$shards"
  for ((i = 0; i < shards; i++)); do
    read -r rc secs <"$work/$prog.$i.rc" 2>/dev/null || { rc=1; secs=0; }
    [ "$rc" = 0 ] && continue
    echo "---- $prog shard $((i + 1)) of $shards: exit $rc${TEST_SHUFFLE_SEED:+, shuffled with seed $TEST_SHUFFLE_SEED}" \
      "(again: GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i $tree/tests/$prog ${order[*]} ${exclude[*]})"
    [ "$rc" = 124 ] && echo "(timed out after $limit s)"
    cat "$work/$prog.list.err"
    tail -n 200 "$work/$prog.$i.log"
  done
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
