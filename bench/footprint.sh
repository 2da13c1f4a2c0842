#!/bin/sh
# Memory touched per key (cache lines of code and data) of the session workloads, on the IBM
# display and the terminal device, beside the key-echo floor's. Builds JEX optimised as
# bench/run.sh does, in build-bench/.
#     bench/footprint.sh [--only WORKLOAD,...] [--keys N]
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh valgrind python3-pyte
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DJEX_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target jex key_floor -j"$(nproc)" >/dev/null
/usr/bin/python3 bench/footprint.py build-bench/jex "$@"
