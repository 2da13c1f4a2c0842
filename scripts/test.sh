#!/bin/sh
# Checks the format of the C++ files, builds JEX and JEXSETUP and runs every test: in build/,
# then the unit and end-to-end tests again in build-asan/ under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a short while (build-fuzz/,
# fuzz/run.sh). Every stage runs; the script fails when any of them failed.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
here="$(pwd)"
failed=""

# The tracked C++ files keep the repository's .clang-format.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror || failed="$failed format"
fi

cmake -S . -B build
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs") || failed="$failed tests"

# The sanitizer build. Any report ends the process that made it (the build recovers from
# none) and is also written to sanitizer-logs/, so that one made by a program a test started
# (jex in a pseudo-terminal, jexsetup) is seen even when that test did not notice it.
cmake -S . -B build-asan -DJEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-asan -j"$jobs"
logs="$here/build-asan/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1:log_path=$logs/asan"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:report_error_type=1:log_path=$logs/ubsan"
(cd build-asan && ctest --output-on-failure -j"$jobs") || failed="$failed sanitizer-tests"
if [ -n "$(ls -A "$logs")" ]; then
    cat "$logs"/* >&2
    failed="$failed sanitizer-reports"
fi
unset ASAN_OPTIONS UBSAN_OPTIONS

# Each fuzz target for 30 seconds, its findings kept in build-fuzz/findings/.
fuzz/run.sh 30 || failed="$failed fuzz"

if [ -n "$failed" ]; then
    echo "FAILED:$failed" >&2
    exit 1
fi
echo "All tests passed."
