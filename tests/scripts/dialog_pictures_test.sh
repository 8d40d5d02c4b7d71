#!/usr/bin/env bash
# orv_dialog_pictures on the modules' own templates: one PNG per dialog id of the file (pages
# too, inside a sheet) and exit 0; a folder that cannot be written: a message per dialog and
# a non-zero exit.
#   tests/scripts/dialog_pictures_test.sh <orv_dialog_pictures program>
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/check.sh"
tool=${1:?usage: dialog_pictures_test.sh <orv_dialog_pictures>}
work=$(mktemp -d "${TMPDIR:-/tmp}/orvpictures.XXXXXX")
trap 'rm -rf "$work"' EXIT

for module in ledgerlane hookwell; do
  templates="$root/$module/resources/dialogs.txt"
  "$tool" "$templates" "$work/$module" >"$work/$module.out" 2>"$work/$module.err"
  check "$module: exit status" 0 "$?"
  check "$module: nothing on standard error" "" "$(cat "$work/$module.err")"
  expected=$(grep -oE '^dialog [0-9]+' "$templates" | awk '{print "dialog-" $2 ".png"}' | sort)
  check "$module: one picture per dialog" "$expected" "$(ls "$work/$module" | sort)"
  not_png=""
  for f in "$work/$module"/*.png; do
    [ "$(head -c 8 "$f" | od -An -tx1 | tr -d ' \n')" == "89504e470d0a1a0a" ] || not_png+="$(basename "$f") "
  done
  check "$module: every file is a PNG" "" "$not_png"
done

# The folder is a file: nothing can be written.
touch "$work/taken"
"$tool" "$root/hookwell/resources/dialogs.txt" "$work/taken" >/dev/null 2>"$work/taken.err"
check "unwritable folder: exit status" 1 "$?"
check "unwritable folder: a message per dialog" "2" "$(grep -c 'no picture written to' "$work/taken.err")"

checks_done
