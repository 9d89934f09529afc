#!/usr/bin/env bash
# Builds one fuzz target (tests/fuzz/fuzz_NAME.cpp) for libFuzzer with the sanitizers and runs it
# at low priority for the given seconds (default 600), starting from its seed corpus.
#   bash scripts/fuzz.sh NAME [seconds]
# New inputs collect in <build>/fuzz-corpus/NAME; findings are written as
# <build>/fuzz-findings/NAME-crash-* (and leak-, oom-, timeout-), replayable with the same program.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: scripts/fuzz.sh NAME [seconds]}
seconds=${2:-600}
[ -f "tests/fuzz/fuzz_$name.cpp" ] || { echo "no fuzz target tests/fuzz/fuzz_$name.cpp" >&2; exit 2; }
bash scripts/setup.sh
# The engine: clang's libFuzzer archive, linked to our GCC-built code (see tests/fuzz/CMakeLists.txt).
if ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q 'install ok installed'; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq libclang-rt-14-dev
fi
build=${KRV_FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$build" -DKRV_SANITIZE=ON -DKRV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target "fuzz_$name"
corpus="$build/fuzz-corpus/$name"
findings="$build/fuzz-findings"
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:abort_on_error=1}
nice -n 19 "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
  "$corpus" "tests/fuzz/corpus/$name"
