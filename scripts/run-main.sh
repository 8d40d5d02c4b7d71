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
#
# It builds only what the main job needs (the demo program and the libraries and programs it
# loads or starts) in build/, showing the build's progress on standard error ("build: <done>
# of <steps> steps (<n>%), <time>" every 5 % or minute; scripts/build-progress.sh) with any
# warning or error of the build; a first build on a busy machine takes long. Build jobs as
# scripts/build.sh takes them (-j N, --jobs=N or ORVANTIS_BUILD_JOBS).
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: $0 [--db=sqlite|pg|mariadb] [--direct|--ribbon] [-j N|--jobs=N] [directory]"
db=sqlite
dir=demo-run
mode=()
jobs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --db=sqlite|--db=pg|--db=mariadb) db=${1#--db=} ;;
    --direct|--ribbon) mode=("$1") ;;
    -j) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; jobs=(-j "$2"); shift ;;
    -j*|--jobs=*) jobs=("$1") ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "run-main.sh: unknown option: $1" >&2; echo "$usage" >&2; exit 2 ;;
    *) dir=$1 ;;
  esac
  shift
done
bash scripts/install-deps.sh
echo "build: what the main job needs, in build/" >&2
ORVANTIS_BUILD_TARGETS=sync_demo bash scripts/build.sh plain "${jobs[@]}" 2>&1 | bash scripts/build-progress.sh >&2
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
