#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL cluster for the database tests.
#   scripts/pg-test-server.sh start   prints "export ORVANTIS_PG_...=..." lines (eval them)
#   scripts/pg-test-server.sh stop    stops the cluster and removes its directory
# The cluster lives in a fresh temporary directory, listens on 127.0.0.1 only, on a free
# port, and has one role and one database for the tests with a random password (password
# authentication over TCP). The connection data is also written to the env file
# ($ORVANTIS_PG_ENV_FILE, default /tmp/orvantis-pg-test-<uid>.env, mode 0600), which the
# tests read when the ORVANTIS_PG_* variables are not set.
# When run as root, the server runs as the user "postgres".
set -euo pipefail
pgbin=${PGBIN:-/usr/lib/postgresql/15/bin}
envfile=${ORVANTIS_PG_ENV_FILE:-/tmp/orvantis-pg-test-$(id -u).env}

as_pg() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop() {
  [ -f "$envfile" ] || return 0
  local dir
  dir=$(sed -n 's/^ORVANTIS_PG_DIR=//p' "$envfile")
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    as_pg "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  [ -n "$dir" ] && rm -rf -- "$dir"
  rm -f -- "$envfile"
}

start() {
  stop
  local dir port user db password
  dir=$(mktemp -d "${TMPDIR:-/tmp}/orvantis-pg.XXXXXX")
  chmod 0755 "$dir"
  if [ "$(id -u)" = 0 ]; then chown postgres: "$dir"; fi
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  user=orvtest
  db=orvtest
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  as_pg "$pgbin/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1
  # No durability, and a small buffer pool: the tests' tables are tiny, and every DROP or
  # TRUNCATE walks the whole pool's buffer headers, which a fresh server process (one per
  # login) first has to map page by page.
  as_pg "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c full_page_writes=off -c shared_buffers=16MB" \
    start >/dev/null
  as_pg "$pgbin/psql" -q -h "$dir" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE $user LOGIN CREATEROLE PASSWORD '$password'" \
    -c "CREATE DATABASE $db OWNER $user" >/dev/null
  ( umask 077
    {
      echo "ORVANTIS_PG_DIR=$dir"
      echo "ORVANTIS_PG_HOST=127.0.0.1"
      echo "ORVANTIS_PG_PORT=$port"
      echo "ORVANTIS_PG_USER=$user"
      echo "ORVANTIS_PG_PASSWORD=$password"
      echo "ORVANTIS_PG_DB=$db"
    } >"$envfile" )
  sed -n 's/^\(ORVANTIS_PG_[A-Z]*\)=\(.*\)$/export \1=\2/p' "$envfile"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
