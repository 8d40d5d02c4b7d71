#!/usr/bin/env bash
# Installs what the tests need, builds the plain and the sanitizer trees, and runs every
# test in both, then checks that each module library exports only its COM entry points.
# The cross-thread tests (messages, threads, workers) also run under ThreadSanitizer: the
# programs named in TSAN_PROGRAMS are built in build-tsan/ and run there. The fuzz targets
# run briefly in build-fuzz/ (scripts/run-fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
jobs=$(nproc)

status=0
for kind in plain asan; do
  echo "== build: $kind"
  bash scripts/build.sh "$kind"
done

echo "== exported symbols of the module libraries"
bash scripts/check-exports.sh build/bin || status=1
echo "== operating-system calls outside the platform layer"
bash scripts/check-os-calls.sh || status=1
echo "== internal headers"
bash scripts/check-internal-headers.sh || status=1

# The PostgreSQL server of the database tests (label "pg"), stopped again on exit.
trap 'bash scripts/pg-test-server.sh stop; bash scripts/mariadb-test-server.sh stop' EXIT
eval "$(bash scripts/pg-test-server.sh start)"
# The MariaDB server of the database tests (label "mariadb").
eval "$(bash scripts/mariadb-test-server.sh start)"

for kind in plain asan; do
  dir=build; [ "$kind" = asan ] && dir=build-asan
  echo "== tests: $kind"
  if ! ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600; then
    status=1
  fi
done
# Every fuzz target (tests/fuzz) for a few seconds, in the clang fuzz tree.
echo "== fuzz"
bash scripts/run-fuzz.sh || status=1
# Test programs whose threads ThreadSanitizer checks (the data layer's: statement workers,
# the execution thread on every driver, the trace from several threads; the database ones use
# the servers above).
TSAN_PROGRAMS=${TSAN_PROGRAMS:-platform_win_tests platform_afx_tests platform_sync_tests framework_core_tests platform_mapi_tests framework_data_tests framework_data_pg_tests framework_data_ovsqlobject_tests framework_data_ovsqlobject_db_tests}
echo "== build: tsan ($TSAN_PROGRAMS)"
if [ ! -f build-tsan/build.ninja ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTIS_SANITIZE=thread >/dev/null
fi
# shellcheck disable=SC2086
cmake --build build-tsan -j "$jobs" --target $TSAN_PROGRAMS
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
for prog in $TSAN_PROGRAMS; do
  echo "== tests: tsan $prog"
  if ! "build-tsan/tests/$prog" --gtest_brief=1; then
    status=1
  fi
done
exit $status
