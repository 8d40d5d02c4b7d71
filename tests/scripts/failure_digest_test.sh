#!/usr/bin/env bash
# scripts/test-failure-digest.sh on a ctest log: a failed test is named with its GoogleTest
# failure messages, a timed-out or crashed one without messages is named too, passed tests are
# not named.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/check.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvdigest.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Testing/Temporary"
cat >"$work/Testing/Temporary/LastTest.log" <<'LOG'
1/3 Testing: Suite.Fails
1/3 Test: Suite.Fails
Output:
----------------------------------------------------------
[ RUN      ] Suite.Fails
noise before the failure
/src/a_test.cpp:12: Failure
Expected equality of these values:
  0
  2
  | INFO: a run-log line
[  FAILED  ] Suite.Fails (12 ms)
<end of output>
Test time =   0.10 sec
----------------------------------------------------------
Test Failed.
2/3 Test: Suite.Passes
Output:
----------------------------------------------------------
[ RUN      ] Suite.Passes
[       OK ] Suite.Passes (1 ms)
<end of output>
Test time =   0.10 sec
----------------------------------------------------------
Test Passed.
3/3 Test: Suite.Hangs
Output:
----------------------------------------------------------
[ RUN      ] Suite.Hangs
<end of output>
Test time = 600.00 sec
----------------------------------------------------------
Test Failed.
LOG
expected='-- Suite.Fails
   /src/a_test.cpp:12: Failure
   Expected equality of these values:
     0
     2
     | INFO: a run-log line
   [  FAILED  ] Suite.Fails (12 ms)
-- Suite.Hangs
   (no failure message in its output)'
check digest "$expected" "$(bash "$root/scripts/test-failure-digest.sh" "$work")"
checks_done
