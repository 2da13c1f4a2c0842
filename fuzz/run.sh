#!/bin/sh
# Builds the fuzz targets (build-fuzz/, clang with libFuzzer, ASan and UBSan) and runs each of
# them for SECONDS (default 30), all at the same time. Each grows its corpus in
# build-fuzz/corpus/TARGET from the seeds of fuzz/corpus/TARGET and the findings kept in
# fuzz/regressions/TARGET; a crash, a failed check or a hang is saved in
# build-fuzz/findings/TARGET/ and makes the script fail. The last lines give each target's
# executions and coverage.
#
#     fuzz/run.sh [SECONDS] [TARGET...]
set -e
seconds="${1:-30}"
[ $# -gt 0 ] && shift
cd "$(dirname "$0")/.."
here="$(pwd)"
targets="${*:-load_file file_name key_decoder setup_files setup_menu macro_area editor_keys terminfo}"

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DJEX_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzzers >/dev/null

out="$here/build-fuzz"
pids=""
for t in $targets; do
    mkdir -p "$out/corpus/$t" "$out/findings/$t"
    seeds="$here/fuzz/corpus/$t"
    [ -d "$here/fuzz/regressions/$t" ] && seeds="$seeds $here/fuzz/regressions/$t"
    # shellcheck disable=SC2086
    "$out/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/findings/$t/" \
        "$out/corpus/$t" $seeds >"$out/findings/$t.log" 2>&1 &
    pids="$pids $!"
done

failed=""
set -- $targets
for pid in $pids; do
    if ! wait "$pid"; then failed="$failed $1"; fi
    shift
done

for t in $targets; do
    log="$out/findings/$t.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | sed 's/cov: //')
    features=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | sed 's/ft: //')
    printf '%-12s %10s runs  coverage %6s edges  %6s features\n' "$t" "${runs:-?}" "${cov:-?}" \
        "${features:-?}"
done
if [ -n "$failed" ]; then
    for t in $failed; do
        echo "FINDING in $t (build-fuzz/findings/$t.log):" >&2
        grep -E -A30 '==ERROR|invariant failed|runtime error|ALARM|Test unit written' \
            "$out/findings/$t.log" | head -n 60 >&2
    done
    exit 1
fi
