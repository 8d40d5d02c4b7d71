#!/usr/bin/env bash
# Installs what the tests need, builds the plain and the sanitizer trees, and runs every
# test in both (in the plain tree each test alone, in the sanitizer tree each test program
# whole), then checks that each module library exports only its COM entry points.
# The cross-thread tests (messages, threads, workers) also run under ThreadSanitizer: the
# programs named in TSAN_PROGRAMS are built in build-tsan/ and run there. The fuzz targets
# run briefly in build-fuzz/ (scripts/run-fuzz.sh).
#
# Order: the database servers start while the plain tree builds; once it is built, the
# sanitizer, fuzz and ThreadSanitizer trees are built one after the other in the background at
# low priority (nice) while the tests run in the foreground, and each test run waits for the
# tree it needs. At the end (also when a stage fails) it prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/orvtests.XXXXXX")

# Stage timing: stage NAME ends the running stage and starts the next; the table of every
# finished stage (and of the background builds) is printed on exit.
stage_names=()
stage_secs=()
stage_current=""
stage_began=0
run_began=$EPOCHREALTIME
seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }
stage_end() {
  [ -n "$stage_current" ] || return 0
  stage_names+=("$stage_current")
  stage_secs+=("$(seconds_since "$stage_began")")
  stage_current=""
}
stage() {
  stage_end
  stage_current=$1
  stage_began=$EPOCHREALTIME
  echo "== $1"
}
stage_table() {
  stage_end
  local i f
  echo "== stage times (seconds)"
  for i in "${!stage_names[@]}"; do
    printf '%8s  %s\n' "${stage_secs[$i]}" "${stage_names[$i]}"
  done
  for f in "$work"/bg-*.secs; do
    [ -f "$f" ] || continue
    printf '%8s  %s\n' "$(cat "$f")" "(background) build: $(basename "$f" .secs | sed 's/^bg-//')"
  done
  printf '%8s  %s\n' "$(seconds_since "$run_began")" "total"
}

# The servers' env files are this run's own (scripts/run-servers.sh).
source scripts/run-servers.sh
run_servers_env "$work"

servers_pid=""
bg_pid=""
plain_failed=0
on_exit() {
  local rc=$?
  trap - EXIT
  if [ -n "$bg_pid" ]; then kill -- "-$bg_pid" 2>/dev/null || true; wait "$bg_pid" 2>/dev/null || true; fi
  if [ -n "$servers_pid" ]; then wait "$servers_pid" 2>/dev/null || true; fi
  run_servers_stop
  # Why each failed plain test failed, at the end where a long run's output is read first.
  if [ "$plain_failed" = 1 ]; then
    echo "== failed plain tests: their failure messages"
    bash scripts/test-failure-digest.sh build || true
  fi
  stage_table
  rm -rf "$work"
  exit $rc
}
trap on_exit EXIT

stage "install packages"
bash scripts/install-deps.sh

# intercept_tls_get_addr=0: the leak check's own tracer otherwise crashes now and then at the end
# of a process that loaded modules at run time and ended threads that used their thread-local
# data (a fault of the sanitizer's runtime, seen in the host program's tests and the ribbon's
# whole path); blocks held only through such data would be reported as leaks, not missed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
jobs=$(nproc)
# Test programs whose threads ThreadSanitizer checks (the data layer's: statement workers,
# the execution thread on every driver, the trace from several threads; the database ones use
# the servers; Ledgerlane's: the progress and status windows on their own threads, the runs'
# messages, cancels and window handle across them; the relay program's: its timer-queue
# callbacks beside its main thread).
TSAN_PROGRAMS=${TSAN_PROGRAMS:-platform_win_tests platform_afx_tests platform_sync_tests framework_core_tests platform_mapi_tests framework_data_tests framework_data_pg_tests framework_data_ovsqlobject_tests framework_data_ovsqlobject_db_tests ledgerlane_tests hookwell_tests pivotrelay_tests}

# The PostgreSQL server of the database tests (label "pg") and the MariaDB server (label
# "mariadb"), started while the plain tree builds and stopped again on exit.
run_servers_start "$work" &
servers_pid=$!

status=0
stage "build: plain"
bash scripts/build.sh plain

# The other trees, one after the other in the background (a process group of their own, ended
# with the script); bg-<kind>.rc appears when a tree is done, its output is in bg-<kind>.log.
set -m
( for kind in asan fuzz tsan; do
    began=$EPOCHREALTIME
    rc=0
    if [ "$kind" = tsan ]; then
      ORVANTIS_BUILD_TARGETS="$TSAN_PROGRAMS" nice -n 19 bash scripts/build.sh tsan >"$work/bg-$kind.log" 2>&1 || rc=$?
    else
      nice -n 19 bash scripts/build.sh "$kind" >"$work/bg-$kind.log" 2>&1 || rc=$?
    fi
    seconds_since "$began" >"$work/bg-$kind.secs"
    echo "$rc" >"$work/bg-$kind.rc"
  done ) &
bg_pid=$!
set +m
# Waits for the background build of one tree and prints its output; fails when it failed.
# While nothing else runs, the builds go on at normal priority where that is allowed (root).
await_tree() {
  [ -f "$work/bg-$1.rc" ] || renice -n 0 -g "$bg_pid" >/dev/null 2>&1 || true
  while [ ! -f "$work/bg-$1.rc" ]; do
    if ! kill -0 "$bg_pid" 2>/dev/null; then echo "build: $1: the background build ended early" >&2; return 1; fi
    sleep 1
  done
  renice -n 19 -g "$bg_pid" >/dev/null 2>&1 || true
  echo "(the $1 tree was built in the background in $(cat "$work/bg-$1.secs") s)"
  if [ "$(cat "$work/bg-$1.rc")" != 0 ]; then
    cat "$work/bg-$1.log"
    echo "build: $1 failed" >&2
    return 1
  fi
  grep -v '^\[' "$work/bg-$1.log" || true
}

stage "checks: exports, operating-system calls, internal headers"
echo "exported symbols of the module libraries"
bash scripts/check-exports.sh build/bin || status=1
echo "operating-system calls outside the platform layer"
bash scripts/check-os-calls.sh || status=1
echo "internal headers"
bash scripts/check-internal-headers.sh || status=1

stage "start database servers (wait)"
wait "$servers_pid"
servers_pid=""
for server in pg mariadb; do
  if [ "$(cat "$work/$server.rc")" != 0 ]; then
    cat "$work/$server.err" >&2
    echo "the $server test server did not start" >&2
    exit 1
  fi
  eval "$(cat "$work/$server.env")"
done

ctest_tree() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout 600 "${@:2}"
}
# The plain tree: every test in a process of its own (ctest), so each test shows it passes alone.
stage "tests: plain"
ctest_tree build || { status=1; plain_failed=1; }

# The sanitizer tree: each test program whole, large ones split into shards that run side by
# side (scripts/run-whole.sh), so that the tests also show they pass after one another, and the
# sanitizers' start and the leak check are paid once per shard instead of once per test; the
# tests that are no test program's (the demo runs) through ctest, meanwhile (the test programs'
# tests are named Suite.Test, the others have no dot in their names).
stage "build: asan (wait for the background build)"
await_tree asan
stage "tests: asan"
ctest_tree build-asan -E '[.]' >"$work/asan-ctest.log" 2>&1 &
asan_ctest=$!
# The kill-and-rerun cases (a child process killed at each named point of a run, then the run
# again) are most of the sanitizer stage's work. They run on every driver in the plain tree
# above; here on SQLite3 only: what they check under the sanitizers is this system's code on the
# way to and back from a kill, which is the same whichever driver sits beneath.
# The burst of changes from other processes, the Load all interrupted from the ribbon and the
# relay killed during Outlook edits likewise run on SQLite3 only here.
# The burst itself runs after the shards, alone: its offline phase has to see a change that
# the Outlook process makes within its burst, which a machine busy with every shard at once
# can hold back past the burst's end.
TEST_EXCLUDE=${ASAN_TEST_EXCLUDE-'Pg/KillPoints.*:MariaDb/KillPoints.*:Pg/OutlookQueueKilledRuns.*:MariaDb/OutlookQueueKilledRuns.*:Pg/ChangeTrackingBurst.*:MariaDb/ChangeTrackingBurst.*:Sqlite/ChangeTrackingBurst.*:Pg/InterruptedLoadAllTest.*:MariaDb/InterruptedLoadAllTest.*:Pg/RelayKilledDuringEditsTest.*:MariaDb/RelayKilledDuringEditsTest.*'} \
  bash scripts/run-whole.sh build-asan || status=1
wait "$asan_ctest" || status=1
cat "$work/asan-ctest.log"
if [ -z "${ASAN_TEST_EXCLUDE+x}" ]; then
  build-asan/tests/hookwell_db_tests --gtest_filter='Sqlite/ChangeTrackingBurst.*' >"$work/asan-burst.log" 2>&1 \
    && echo "ok: the burst on SQLite3, alone" || { status=1; cat "$work/asan-burst.log"; }
fi

# Every fuzz target (tests/fuzz) for a few seconds, in the clang fuzz tree.
stage "build: fuzz (wait for the background build)"
if await_tree fuzz; then
  stage "fuzz"
  bash scripts/run-fuzz.sh || status=1
else
  echo "fuzz: the fuzz tree does not build"
  status=1
fi

stage "build: tsan (wait for the background build)"
await_tree tsan
bg_pid=""
stage "tests: tsan"
bash scripts/run-tsan.sh $TSAN_PROGRAMS || status=1
exit $status
