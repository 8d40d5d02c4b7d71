#!/usr/bin/env bash
# Writes a picture (PNG) of every dialog of a module's resources, for people to look at.
#   scripts/dialog-pictures.sh <module folder> [output folder]
# e.g. scripts/dialog-pictures.sh ledgerlane   -> pictures/ledgerlane/dialog-<id>.png
# Builds the program orv_dialog_pictures in the plain tree (build/) when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
module=${1:?usage: scripts/dialog-pictures.sh <module folder> [output folder]}
module=${module%/}
out=${2:-pictures/$(basename "$module")}
templates="$module/resources/dialogs.txt"
[ -f "$templates" ] || { echo "no dialog templates: $templates" >&2; exit 1; }
ORVANTIS_BUILD_TARGETS=orv_dialog_pictures bash scripts/build.sh plain >/dev/null
build/bin/orv_dialog_pictures "$templates" "$out"
