#!/usr/bin/env bash
# Prints, for each test that failed in a ctest run, its name and the failure messages its
# output holds (GoogleTest's "Failure" blocks, at most 40 lines each), so that the end of a long
# test run shows why each test failed.
# Usage: test-failure-digest.sh BUILD_DIR   (reads BUILD_DIR/Testing/Temporary/LastTest.log)
set -euo pipefail
log="${1:?usage: test-failure-digest.sh BUILD_DIR}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); n = 0; keep = 0; delete out; next }
  /^<end of output>$/ { keep = 0; next }
  /^Test (Failed|Passed)|^Test time|\*\*\*Timeout|\*\*\*Exception/ {
    if ($0 ~ /Failed|Timeout|Exception/) {
      print "-- " name ($0 ~ /Timeout/ ? " (timed out)" : "")
      for (i = 1; i <= n; ++i) print out[i]
      if (n == 0) print "   (no failure message in its output)"
    }
    if ($0 !~ /^Test time/) { n = 0; delete out }
    next
  }
  / Failure$|: error: |^\[  FAILED  \]/ { keep = 1; lines = 0 }
  /^\[ RUN|^\[       OK/ { keep = 0 }
  keep && lines < 40 { out[++n] = "   " $0; ++lines }
' "$log"
