# The checks of the script tests (sourced): `check NAME EXPECTED ACTUAL` counts a check and
# prints a failed one; `checks_done` prints "N passed, N failed" and fails when a check failed.
passed=0
failed=0
check() {
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
  fi
}
checks_done() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
}
