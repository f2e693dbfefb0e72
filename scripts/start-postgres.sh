#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server on loopback for the ODBC transport tests
# (psqlODBC against a real server). Installs postgresql and odbc-postgresql when
# missing. Safe to run again: a running server is reused and the test role's
# password is set anew.
#
#   R20_PG_PORT      TCP port on 127.0.0.1        (default 55432)
#   R20_PG_DIR       data and socket folder       (default /tmp/r20-pg)
#   R20_PG_USER      login role of the tests      (default r20test)
#   R20_PG_PASSWORD  its password (required; the caller makes one up per run)
#
# The role owns the database of the same name and authenticates with
# scram-sha-256 over TCP only.
set -euo pipefail
. "$(dirname "$0")/lib/install.sh"

port=${R20_PG_PORT:-55432}
dir=${R20_PG_DIR:-/tmp/r20-pg}
user=${R20_PG_USER:-r20test}
: "${R20_PG_PASSWORD:?start-postgres: set R20_PG_PASSWORD}"
case "$R20_PG_PASSWORD" in
  *[!A-Za-z0-9]*) echo "start-postgres: R20_PG_PASSWORD must be letters and digits" >&2; exit 2 ;;
esac

need_packages postgresql odbc-postgresql

bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
# The server refuses to run as root: it runs as the postgres account then.
if [ "$(id -u)" = 0 ]; then
  owner=postgres
  as_owner() { runuser -u postgres -- "$@"; }
else
  owner=$(id -un)
  as_owner() { "$@"; }
fi

data=$dir/data
sock=$dir/socket
if [ ! -f "$data/PG_VERSION" ]; then
  rm -rf "$dir"
  mkdir -p "$data" "$sock"
  chown -R "$owner" "$dir"
  chmod 0700 "$data" "$sock"
  as_owner "$bin/initdb" -D "$data" -U "$owner" -E UTF8 --locale=C.UTF-8 --auth-local=peer --auth-host=scram-sha-256 >/dev/null
  cat >> "$data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$sock'
fsync = off
CONF
fi

if ! as_owner "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
  as_owner "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 start >/dev/null
fi

psql_owner() { as_owner "$bin/psql" -h "$sock" -p "$port" -U "$owner" -d postgres -v ON_ERROR_STOP=1 -qAt "$@"; }
# The password travels on psql's standard input, never on a command line.
psql_owner -v user="$user" >/dev/null <<SQL
\\set password '$R20_PG_PASSWORD'
SELECT format('CREATE ROLE %I LOGIN', :'user') WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'user') \\gexec
SELECT format('ALTER ROLE %I PASSWORD %L', :'user', :'password') \\gexec
SELECT format('CREATE DATABASE %I OWNER %I ENCODING ''UTF8''', :'user', :'user') WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'user') \\gexec
SQL
echo "start-postgres: server on 127.0.0.1:$port, database and role $user"
