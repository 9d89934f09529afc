#!/usr/bin/env bash
# Creates and fills a company database: an SQLite file path (made when missing) or a PostgreSQL
# connection string naming an existing database. Refuses a database that already holds one.
#   bash scripts/makedb.sh /srv/krv/KRV.db
#   bash scripts/makedb.sh "Provider=PostgreSQL;Host=/run/postgresql;Port=5432;Database=krv;User ID=krv"
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: bash scripts/makedb.sh <SQLite file | connection string>" >&2; exit 2; }
target=$1
case "$target" in *=*) ;; *) target=$(realpath -m "$target") ;; esac
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KRV_RUN_BUILD:-build}
# A build folder made before keeps the build type it was made with.
[ -f "$build/CMakeCache.txt" ] || type_setting=-DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake -S . -B "$build" ${type_setting:-} >/dev/null
cmake --build "$build" -j"$(nproc)" --target krvmakedb krvappserver >/dev/null
exec "$build/bin/krvmakedb" "$target"
