#!/bin/sh
# Runs every benchmark: installs what they need (the peers joe, e3, nano and mg, pyte, Google
# Benchmark), builds JEX and the micro-benchmarks optimised in build-bench/, runs the
# micro-benchmarks and prints their table, then the session benchmark against the peers.
#     bench/run.sh
set -e
cd "$(dirname "$0")/.."
# The peers and the terminal emulator the session benchmark reads them with.
scripts/install-deps.sh joe e3 nano mg python3-pyte
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DJEX_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target jex key_floor text_bench editing_bench -j"$(nproc)" >/dev/null
out=build-bench/bench-results
mkdir -p "$out"
echo "# Micro-benchmarks (64 KB text)"
echo
build-bench/bench/text_bench --benchmark_format=json --benchmark_out="$out/text.json" \
    --benchmark_out_format=json >/dev/null
build-bench/bench/editing_bench --benchmark_format=json --benchmark_out="$out/editing.json" \
    --benchmark_out_format=json >/dev/null
/usr/bin/python3 bench/micro_table.py "$out/text.json" "$out/editing.json"
echo
echo "# Sessions (80 x 25 pseudo-terminal)"
echo
/usr/bin/python3 bench/session_bench.py build-bench/jex
