#!/usr/bin/env bash
# Starts or stops a throw-away MariaDB server for the database tests.
#   scripts/mariadb-test-server.sh start   prints "export ORVANTIS_MARIADB_...=..." lines (eval them)
#   scripts/mariadb-test-server.sh stop    stops the server and removes its directory
# The server lives in a fresh temporary directory, listens on 127.0.0.1 only, on a free
# port, and has one user with a random password (password-checked) who owns the test
# database and may create further databases for the test programs. The connection data is
# also written to the env file ($ORVANTIS_MARIADB_ENV_FILE, default
# /tmp/orvantis-mariadb-test-<uid>.env, mode 0600), which the tests read when the
# ORVANTIS_MARIADB_* variables are not set.
# When run as root, the server runs as the user "mysql".
set -euo pipefail
envfile=${ORVANTIS_MARIADB_ENV_FILE:-/tmp/orvantis-mariadb-test-$(id -u).env}

as_mysql() {
  if [ "$(id -u)" = 0 ]; then runuser -u mysql -- "$@"; else "$@"; fi
}

stop() {
  [ -f "$envfile" ] || return 0
  local dir pid
  dir=$(sed -n 's/^ORVANTIS_MARIADB_DIR=//p' "$envfile")
  if [ -n "$dir" ] && [ -f "$dir/server.pid" ]; then
    pid=$(cat "$dir/server.pid")
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  fi
  [ -n "$dir" ] && rm -rf -- "$dir"
  rm -f -- "$envfile"
}

start() {
  stop
  local dir port user db password
  dir=$(mktemp -d "${TMPDIR:-/tmp}/orvantis-mariadb.XXXXXX")
  chmod 0755 "$dir"
  if [ "$(id -u)" = 0 ]; then chown mysql: "$dir"; fi
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  user=orvtest
  db=orvtest
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  # Small, fast and private: no option files, no binary log, no durability.
  local innodb=(--innodb-buffer-pool-size=32M --innodb-log-file-size=8M --innodb-flush-log-at-trx-commit=0
    --innodb-doublewrite=0)
  local opts=(--no-defaults --datadir="$dir/data" --socket="$dir/server.sock" --pid-file="$dir/server.pid"
    --bind-address=127.0.0.1 --port="$port" --skip-name-resolve --skip-log-bin "${innodb[@]}"
    --performance-schema=OFF --max-connections=200
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci)
  # root only over the private socket, as the system user; no anonymous or test accounts
  as_mysql mariadb-install-db --no-defaults --datadir="$dir/data" --auth-root-authentication-method=socket \
    --skip-test-db --skip-name-resolve "${innodb[@]}" >"$dir/install.log" 2>&1
  as_mysql mariadbd "${opts[@]}" >"$dir/server.log" 2>&1 &
  local i
  for i in $(seq 1 300); do
    if mariadb-admin --no-defaults --socket="$dir/server.sock" -uroot ping >/dev/null 2>&1; then break; fi
    if [ "$i" = 300 ]; then echo "MariaDB did not start; see $dir/server.log" >&2; exit 1; fi
    sleep 0.1
  done
  # The test programs each make a database of their own named "<user>_..." and drop it again.
  mariadb --no-defaults --socket="$dir/server.sock" -uroot <<SQL
CREATE DATABASE \`$db\`;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON \`$db\`.* TO '$user'@'127.0.0.1';
GRANT ALL PRIVILEGES ON \`${user}\\_%\`.* TO '$user'@'127.0.0.1';
SQL
  ( umask 077
    {
      echo "ORVANTIS_MARIADB_DIR=$dir"
      echo "ORVANTIS_MARIADB_HOST=127.0.0.1"
      echo "ORVANTIS_MARIADB_PORT=$port"
      echo "ORVANTIS_MARIADB_USER=$user"
      echo "ORVANTIS_MARIADB_PASSWORD=$password"
      echo "ORVANTIS_MARIADB_DB=$db"
    } >"$envfile" )
  sed -n 's/^\(ORVANTIS_MARIADB_[A-Z]*\)=\(.*\)$/export \1=\2/p' "$envfile"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
