#!/usr/bin/env bash
# Installs what the system needs, builds it and runs the main job: a synchronisation from end to
# end (tests/demo/sync_demo.cpp). The contacts, calendar and tasks folders of a sample profile in
# the emulated Outlook store are linked to one table each; the item module, registered and
# created by its class id, loads each table into its folder and stores the folder's own item,
# then brings an edit and a new entry from each side across (weekly series included), and a
# repeated load and store change and duplicate nothing. Exits with 1 when a step fails or a
# folder and its table differ.
#
#   scripts/run-main.sh [--db=sqlite|pg|mariadb] [--direct|--ribbon] [directory]
#
# Without --direct or --ribbon both runs go one after the other: the database interface object's
# (in the directory) and the ribbon's (in its subfolder "ribbon").
# --ribbon runs the whole path on the contacts folder: the libraries, the relay program and the
# host program OUTLOOK.EXE registered in the fresh home, then every run started by a click on the
# ribbon of the host program (its script: start, folder Contacts, click Load all, wait for the
# run log's line; a contact edited and a row added; click Store all, click Load all, wait, quit).
# --direct drives the item module's object without the database interface object.
#
# --db=sqlite (the default) uses a SQLite3 file and no server. --db=pg and --db=mariadb start a
# throw-away server of their own (scripts/pg-test-server.sh, scripts/mariadb-test-server.sh,
# with an env file of this run, so that a test server already running is left alone), run the
# demo on a fresh database of it, and stop the server again however the demo ended. The files
# stay in demo-run/ (or the directory given).
set -euo pipefail
cd "$(dirname "$0")/.."
db=sqlite
dir=demo-run
mode=()
for arg in "$@"; do
  case "$arg" in
    --db=sqlite|--db=pg|--db=mariadb) db=${arg#--db=} ;;
    --direct|--ribbon) mode=("$arg") ;;
    -*) echo "usage: $0 [--db=sqlite|pg|mariadb] [--direct|--ribbon] [directory]" >&2; exit 2 ;;
    *) dir=$arg ;;
  esac
done
bash scripts/install-deps.sh
bash scripts/build.sh plain >/dev/null
case "$db" in
  pg)
    export ORVANTIS_PG_ENV_FILE=/tmp/orvantis-pg-main-$$.env
    trap 'bash scripts/pg-test-server.sh stop' EXIT
    eval "$(bash scripts/pg-test-server.sh start)"
    ;;
  mariadb)
    export ORVANTIS_MARIADB_ENV_FILE=/tmp/orvantis-mariadb-main-$$.env
    trap 'bash scripts/mariadb-test-server.sh stop' EXIT
    eval "$(bash scripts/mariadb-test-server.sh start)"
    ;;
esac
if [ ${#mode[@]} -eq 0 ]; then
  build/tests/demo/sync_demo --db="$db" "$dir"
  build/tests/demo/sync_demo --db="$db" --ribbon "$dir/ribbon"
else
  build/tests/demo/sync_demo --db="$db" "${mode[@]}" "$dir"
fi
