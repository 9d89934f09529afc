#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them all (or those named as arguments).
set -euo pipefail
cd "$(dirname "$0")/.."
known=()
for f in tests/bench/*.cpp; do known+=("$(basename "$f" .cpp)"); done
benches=("$@")
# A benchmark may be named with or without its "bench_" prefix: "ledger" or "bench_ledger".
if [ ${#benches[@]} -gt 0 ]; then benches=("${benches[@]#bench_}"); benches=("${benches[@]/#/bench_}"); fi
if [ ${#benches[@]} -eq 0 ]; then benches=("${known[@]}"); fi
# A mistyped name is refused before anything is built.
for b in "${benches[@]}"; do
  [ -f "tests/bench/$b.cpp" ] || { echo "bench.sh: no benchmark ${b#bench_}; there are: ${known[*]#bench_}" >&2; exit 2; }
done
bash scripts/setup.sh
build=${KRV_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
# The run-time libraries are loaded by name, so no benchmark depends on them: they are built beside.
cmake --build "$build" -j"$(nproc)" --target "${benches[@]}" Krlanguage VnResD5 KRDownLoad CallWebService
for b in "${benches[@]}"; do echo "== $b"; "$build/bin/$b"; done
