#!/bin/sh
# Instructions per key of the session workloads (callgrind), on the IBM display and the terminal
# device, beside the key-echo floor's, with the split by function group. Builds JEX optimised
# as bench/run.sh does, with debugging information for the function groups, in build-instr/.
#     bench/instructions.sh [--only WORKLOAD,...] [--keep DIRECTORY]
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh valgrind python3-pyte
cmake -S . -B build-instr -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DJEX_BUILD_BENCH=ON \
    >/dev/null
cmake --build build-instr --target jex key_floor -j"$(nproc)" >/dev/null
/usr/bin/python3 bench/instructions.py build-instr/jex "$@"
