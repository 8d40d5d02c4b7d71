#!/usr/bin/env bash
# Reads a build's output (scripts/build.sh, the lines of ninja) on standard input and shows its
# progress in a few lines: "build: <done> of <steps> steps (<n>%), <m> min <s> s" each time
# another 5 % of the steps is done or a minute has passed since the last such line, and at the
# last step. Every other line (a warning, an error, "ninja: no work to do.") is passed on as
# it is. The time counts from the start of this filter.
#   bash scripts/build.sh plain 2>&1 | bash scripts/build-progress.sh
set -uo pipefail
last_step=-1
last_shown=$SECONDS
while IFS= read -r line; do
  if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
    done_steps=${BASH_REMATCH[1]}
    steps=${BASH_REMATCH[2]}
    [ "$steps" -gt 0 ] && [ "$done_steps" -gt 0 ] || continue  # ninja's "[0/N]" re-checks
    percent=$((done_steps * 100 / steps))
    if [ $((percent / 5)) -ne "$last_step" ] || [ $((SECONDS - last_shown)) -ge 60 ] || [ "$done_steps" = "$steps" ]; then
      last_step=$((percent / 5))
      last_shown=$SECONDS
      printf 'build: %d of %d steps (%d%%), %d min %d s\n' "$done_steps" "$steps" "$percent" \
        $((SECONDS / 60)) $((SECONDS % 60))
    fi
  else
    printf '%s\n' "$line"
  fi
done
