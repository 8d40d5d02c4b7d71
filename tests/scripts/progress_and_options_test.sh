#!/usr/bin/env bash
# The scripts' behaviour that needs no build: the build's progress as run-main.sh shows it
# (scripts/build-progress.sh), and run-main.sh's --help and unknown options. Prints
# "N passed, N failed" and fails when a check failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/check.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/orvscripts.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 100 steps: a line at every 5 %, at the last step, and every other line as it is; the times
# (which a busy machine may move on) are left out of the comparison.
{
  for i in $(seq 1 100); do
    echo "[$i/100] Building CXX object x$i.o"
    [ "$i" = 42 ] && echo "x42.cpp:7: warning: unused variable"
  done
  echo "ninja: build stopped: subcommand failed."
} | bash "$root/scripts/build-progress.sh" | sed 's/, [0-9]* min [0-9]* s$//' >"$work/progress"
expected=$(
  echo "build: 1 of 100 steps (1%)"
  for p in $(seq 5 5 40); do echo "build: $p of 100 steps ($p%)"; done
  echo "x42.cpp:7: warning: unused variable"
  for p in $(seq 45 5 100); do echo "build: $p of 100 steps ($p%)"; done
  echo "ninja: build stopped: subcommand failed."
)
check "progress of a build of 100 steps" "$expected" "$(cat "$work/progress")"
check "a build with nothing to do" "ninja: no work to do." \
  "$(printf '[0/2] Re-checking globbed directories...\nninja: no work to do.\n' | bash "$root/scripts/build-progress.sh")"
check "a first step of 879" "build: 1 of 879 steps (0%)" \
  "$(echo "[1/879] Building x" | bash "$root/scripts/build-progress.sh" | sed 's/, [0-9]* min [0-9]* s$//')"

# --help: the usage on standard output, exit 0, nothing installed or built; an unknown option:
# the usage on standard error, exit 2.
bash "$root/scripts/run-main.sh" --help >"$work/out" 2>"$work/err"
check "run-main.sh --help exits with 0" 0 $?
check "run-main.sh --help prints its usage" "usage:" "$(head -c 6 "$work/out")"
check "run-main.sh --help says nothing on standard error" "" "$(cat "$work/err")"
bash "$root/scripts/run-main.sh" --fly >"$work/out" 2>"$work/err"
check "run-main.sh --fly exits with 2" 2 $?
check "run-main.sh --fly prints nothing on standard output" "" "$(cat "$work/out")"
check "run-main.sh --fly names the option and the usage" "run-main.sh: unknown option: --fly
usage:" "$(sed -n '1p;2s/^\(usage:\).*/\1/p' "$work/err")"

checks_done
