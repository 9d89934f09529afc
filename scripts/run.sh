#!/usr/bin/env bash
# Builds the module and its peers, makes (or refreshes) an installation with its company database
# and runs the depreciation job through the reference host on it.
#
#   bash scripts/run.sh            the application server in the host's process, SQLite database
#   bash scripts/run.sh --daemon   the application server daemon on loopback, same database
#   bash scripts/run.sh --pg       in-process server on a throwaway PostgreSQL cluster
#   (--daemon or --pg may stand anywhere among the host's arguments)
#
# The installation lives in $KRV_INSTALL (default build/krv; build/krv-pg for --pg, removed with its
# cluster at the end; after --daemon its settings name the in-process server again); the build in
# $KRV_RUN_BUILD (default build). Further arguments go to the host. Unless they hold an option of
# the host's, the host runs the job at once, without a person, for the year-month $KRV_YEAR_MONTH
# (default 202601, the month after the last one the demonstration company has depreciated; running
# it again books it anew).
set -euo pipefail
case "${1:-}" in
    -h | --help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; echo; echo "The host's options: build/bin/krvhost --help"; exit 0 ;;
esac
cd "$(dirname "$0")/.."
# --daemon or --pg may stand anywhere among the host's arguments.
mode=local
host_args=()
for arg in "$@"; do
    case $arg in
        --daemon | --pg)
            [ $mode = local ] || { echo "run.sh: --daemon and --pg do not go together; give one of them, once" >&2; exit 2; }
            mode=${arg#--} ;;
        *) host_args+=("$arg") ;;
    esac
done
set -- ${host_args[@]+"${host_args[@]}"}

bash scripts/setup.sh
build=${KRV_RUN_BUILD:-build}
# A build folder made before keeps the build type it was made with.
[ -f "$build/CMakeCache.txt" ] || type_setting=-DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake -S . -B "$build" ${type_setting:-} >/dev/null
cmake --build "$build" -j"$(nproc)" --target krvhost krvmakedb krvappserver krvportal
export KRV_BIN_DIR=$PWD/$build/bin
suffix=
[ $mode != pg ] || suffix=-pg
install=${KRV_INSTALL:-$PWD/$build/krv$suffix}

cleanup=()
on_exit() {
    for step in "${cleanup[@]}"; do eval "$step"; done
}
trap on_exit EXIT

case $mode in
    local)
        bash scripts/install.sh "$install"
        ;;
    daemon)
        # The database is made first, then the daemon serves it on a free port and the
        # client settings are pointed at it ("localhost" is a remote address to the job form).
        bash scripts/install.sh "$install" >/dev/null
        log=$install/krvappserver.log
        # The log keeps earlier runs; this run shows its own lines only.
        logged=$( [ -f "$log" ] && wc -l <"$log" || echo 0)
        coproc DAEMON { exec "$KRV_BIN_DIR/krvappserver" --db "Provider=SQLite;Data Source=$install/DEMO.db;Database=DEMO" --port 0 --log "$log"; }
        cleanup+=("kill $DAEMON_PID 2>/dev/null; wait $DAEMON_PID 2>/dev/null || true; echo \"daemon log:\"; tail -n +$((logged + 1)) '$log'")
        # The daemon's port dies with this run: the settings go back to the server in the host's
        # process, so the installation keeps working without it.
        cleanup+=("bash scripts/install.sh '$install' >/dev/null")
        read -r -t 20 line <&"${DAEMON[0]}" || { echo "run.sh: the daemon did not start" >&2; cat "$log" >&2; exit 1; }
        echo "run.sh: daemon $line"
        port=${line##*:}
        bash scripts/install.sh "$install" --server "localhost:$port"
        ;;
    pg)
        eval "$(bash scripts/pg.sh start)"
        cleanup+=("bash scripts/pg.sh stop")
        # The default installation names the throwaway cluster only: it goes with it.
        [ -n "${KRV_INSTALL:-}" ] || cleanup+=("rm -rf '$install'")
        psql=$(ls -d /usr/lib/postgresql/*/bin/psql | sort -V | tail -n 1)
        "$psql" -q -h "$KRV_PG_HOST" -p "$KRV_PG_PORT" -U "$KRV_PG_USER" -d postgres -c "CREATE DATABASE demo"
        bash scripts/install.sh "$install" --db "Provider=PostgreSQL;Host=$KRV_PG_HOST;Port=$KRV_PG_PORT;Database=demo;User ID=$KRV_PG_USER"
        ;;
esac

host_options=no
for arg in "$@"; do
    case $arg in --*) host_options=yes ;; esac
done
[ $host_options = yes ] || set -- --direct --ym "${KRV_YEAR_MONTH:-202601}" "$@"
KRV_REGISTRY_FILE=$install/registry.reg "$KRV_BIN_DIR/krvhost" "$@"
