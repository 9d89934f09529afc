#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KRV_TEST_BUILD:-build-test}
cmake -S . -B "$build" -DKRV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The data-access tests also run on PostgreSQL: a throwaway cluster lives for this run only.
pg_env=$(bash scripts/pg.sh start)  # a cluster that does not start fails the run
eval "$pg_env"
trap 'bash scripts/pg.sh stop' EXIT
trap 'exit 130' INT TERM
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
