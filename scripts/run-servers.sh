# The throw-away database servers of one run of the tests (sourced by scripts/run-tests.sh).
# Their env files are the run's own, in its work directory, whatever env files the caller's
# environment names: the run starts and stops its own servers only, and never stops a server
# another run or a developer started (a server script's start stops first whatever server
# its env file names).

# run_servers_env WORK: the servers started and stopped from now on are those of WORK's env files.
run_servers_env() {
  export ORVANTIS_PG_ENV_FILE="$1/pg-server.env" ORVANTIS_MARIADB_ENV_FILE="$1/mariadb-server.env"
}

# run_servers_start WORK: starts the PostgreSQL and the MariaDB server; for each, WORK/<server>.env
# gets the lines to eval, WORK/<server>.err its messages and WORK/<server>.rc its exit code.
run_servers_start() {
  local server rc
  for server in pg mariadb; do
    rc=0
    bash "$run_servers_scripts/$server-test-server.sh" start >"$1/$server.env" 2>"$1/$server.err" || rc=$?
    echo "$rc" >"$1/$server.rc"
  done
}

# run_servers_stop: stops the servers of the run's env files (nothing when there are none).
run_servers_stop() {
  bash "$run_servers_scripts/pg-test-server.sh" stop || true
  bash "$run_servers_scripts/mariadb-test-server.sh" stop || true
}

run_servers_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
