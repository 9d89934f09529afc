#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests, reachable only through a Unix socket in a
# temporary folder (no TCP port, so it never clashes with another server on the machine).
#
#   env=$(bash scripts/pg.sh start) && eval "$env"   starts it; prints the KRV_PG_* settings
#   bash scripts/pg.sh stop [folder]                  stops it and removes its folder
#                                                     (default $KRV_PG_HOST)
#
# The cluster stores text as the bytes it is given (SQL_ASCII, locale C), as the company
# database keeps the code page's bytes. initdb refuses to run as root, so under root the server
# runs as the "postgres" user that the Debian package creates.
set -euo pipefail
cd "$(dirname "$0")/.."

pg_bin() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$dir" ] && [ -x "$dir/initdb" ] && echo "$dir"
}

# From "/", since the server's user may not enter the folder the script runs in.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}

start() {
  local bin folder user=krv port=5432
  bin=$(pg_bin) || { bash scripts/setup.sh >&2; bin=$(pg_bin); }
  folder=$(mktemp -d "${TMPDIR:-/tmp}/krv-pg.XXXXXX")
  [ "$(id -u)" -ne 0 ] || chown postgres: "$folder"
  as_owner "$bin/initdb" -D "$folder/data" -U "$user" -A trust -E SQL_ASCII --locale=C --no-sync \
    >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; rm -rf "$folder"; exit 1; }
  if ! as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 30 \
      -o "-k $folder -p $port -c listen_addresses= -c fsync=off -c full_page_writes=off" start >&2; then
    cat "$folder/server.log" >&2
    rm -rf "$folder"
    exit 1
  fi
  echo "export KRV_PG_HOST=$folder KRV_PG_PORT=$port KRV_PG_USER=$user"
}

stop() {
  local bin folder=${1:-${KRV_PG_HOST:-}}
  [ -n "$folder" ] && [ -d "$folder/data" ] || { echo "pg.sh: no cluster to stop" >&2; return 0; }
  # Only a folder that start made is removed.
  case "$(basename "$folder")" in krv-pg.*) ;; *) echo "pg.sh: $folder is no test cluster" >&2; return 1 ;; esac
  bin=$(pg_bin)
  as_owner "$bin/pg_ctl" -D "$folder/data" -m fast -w stop >&2 || true
  rm -rf "$folder"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start|stop [folder]" >&2; exit 2 ;;
esac
