#!/usr/bin/env bash
# The test script's database servers (scripts/run-servers.sh) are the run's own: with the
# caller's ORVANTIS_PG_ENV_FILE and ORVANTIS_MARIADB_ENV_FILE naming servers another run started,
# the run starts and stops servers of env files in its own work directory, and the other run's
# servers, env files and directories are left alone. The server programs are stand-ins (PGBIN
# and PATH): nothing here starts a real server. Prints "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/check.sh"
alive() { if kill -0 "$1" 2>/dev/null; then echo alive; else echo gone; fi; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orvservers.XXXXXX")
chmod 0755 "$work"  # the stand-ins run as the servers' users when this runs as root
pids=()
cleanup() {
  local p
  for p in "${pids[@]}" $(cat "$work"/bin/started 2>/dev/null); do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Stand-ins for the server programs. pg_ctl notes each call in bin/pg_ctl.log; mariadbd writes
# its pid file and waits to be stopped, as the real one does.
mkdir -p "$work/bin" "$work/run" "$work/other"
chmod 0777 "$work/bin"
cat >"$work/bin/initdb" <<'SH'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" = -D ] && mkdir -p "$2"; shift; done
SH
cat >"$work/bin/pg_ctl" <<'SH'
#!/usr/bin/env bash
echo "$*" >>"$(dirname "$0")/pg_ctl.log"
SH
cat >"$work/bin/psql" <<'SH'
#!/usr/bin/env bash
exit 0
SH
cat >"$work/bin/mariadb-install-db" <<'SH'
#!/usr/bin/env bash
exit 0
SH
cat >"$work/bin/mariadbd" <<'SH'
#!/usr/bin/env bash
for a in "$@"; do case "$a" in --pid-file=*) echo $$ >"${a#--pid-file=}" ;; esac; done
echo $$ >>"$(dirname "$0")/started"
exec sleep 300
SH
cat >"$work/bin/mariadb-admin" <<'SH'
#!/usr/bin/env bash
for a in "$@"; do case "$a" in --socket=*) [ -f "$(dirname "${a#--socket=}")/server.pid" ] && exit 0 ;; esac; done
exit 1
SH
cat >"$work/bin/mariadb" <<'SH'
#!/usr/bin/env bash
cat >/dev/null
SH
chmod 0755 "$work"/bin/*
export PGBIN="$work/bin" PATH="$work/bin:$PATH" TMPDIR="$work"

# The servers another run started, named by the caller's env files.
mkdir -p "$work/other/pg/data" "$work/other/mariadb"
sleep 300 &
other_pid=$!
pids+=("$other_pid")
echo "$other_pid" >"$work/other/mariadb/server.pid"
echo "ORVANTIS_PG_DIR=$work/other/pg" >"$work/other/pg.env"
echo "ORVANTIS_MARIADB_DIR=$work/other/mariadb" >"$work/other/mariadb.env"
export ORVANTIS_PG_ENV_FILE="$work/other/pg.env" ORVANTIS_MARIADB_ENV_FILE="$work/other/mariadb.env"

# The run: its env files, its servers started, then stopped, as scripts/run-tests.sh does it.
source "$root/scripts/run-servers.sh"
run_servers_env "$work/run"
check "the run's PostgreSQL env file is in its work directory" "$work/run/pg-server.env" "$ORVANTIS_PG_ENV_FILE"
check "the run's MariaDB env file is in its work directory" "$work/run/mariadb-server.env" \
  "$ORVANTIS_MARIADB_ENV_FILE"

run_servers_start "$work/run"
check "the PostgreSQL stand-in started" 0 "$(cat "$work/run/pg.rc")"
check "the MariaDB stand-in started" 0 "$(cat "$work/run/mariadb.rc")"
own_pg=$(sed -n 's/^ORVANTIS_PG_DIR=//p' "$work/run/pg-server.env")
own_mariadb=$(sed -n 's/^ORVANTIS_MARIADB_DIR=//p' "$work/run/mariadb-server.env")
check "the eval lines name the run's PostgreSQL server" "export ORVANTIS_PG_DIR=$own_pg" \
  "$(grep '^export ORVANTIS_PG_DIR=' "$work/run/pg.env")"
own_pid=$(cat "$own_mariadb/server.pid" 2>/dev/null)
check "starting left the other run's MariaDB server running" alive "$(alive "$other_pid")"
check "the run's own MariaDB server runs" alive "$(alive "${own_pid:-0}")"

run_servers_stop
check "stopping stopped the run's own MariaDB server" gone "$(alive "${own_pid:-0}")"
check "stopping left the other run's MariaDB server running" alive "$(alive "$other_pid")"
check "pg_ctl was asked to stop the run's own cluster only" "-D $own_pg/data -m immediate -w stop" \
  "$(grep -- ' stop$' "$work/bin/pg_ctl.log")"
check "the run's env files and server directories are gone" "" \
  "$(ls -d "$work/run/pg-server.env" "$work/run/mariadb-server.env" "$own_pg" "$own_mariadb" 2>/dev/null)"
check "the other run's env files and directories stay" "4" \
  "$(ls -d "$work/other/pg.env" "$work/other/mariadb.env" "$work/other/pg/data" "$work/other/mariadb" | wc -l)"

checks_done
