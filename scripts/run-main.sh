#!/usr/bin/env bash
# Installs what the system needs, builds it and runs the main job: a synchronisation from end to
# end (tests/demo/sync_demo.cpp). A tasks folder of the emulated Outlook store and a table of a
# SQLite3 database are linked; the item module, registered and created by its ProgID, loads the
# rows into the folder, stores an edited and a new task into the table, loads a changed row back,
# and a repeated run changes and duplicates nothing. Its files stay in demo-run/ (or the folder
# given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh plain >/dev/null
exec build/tests/demo/sync_demo "${1:-demo-run}"
