#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for a bounded time (FUZZ_SECONDS, default 60), all at once.
# Seeds: fuzz/corpus/<target>/, plus the sample magazine and the test fixtures where they fit.
# What a run finds is kept in build-fuzz/corpus/<target>/; a crash leaves its input in
# build-fuzz/crashes/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=build-fuzz

CXX=clang++-14 CC=clang-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELK_FUZZ=ON -DZELK_SANITIZE=ON -DZELK_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fuzz_targets -j "$(nproc)" >/dev/null

seeds_for() {
    case "$1" in
        line_reader) echo examples/magazine ;;
        viewer) echo fuzz/corpus/viewer examples/magazine ;;
        *) echo "fuzz/corpus/$1" ;;
    esac
}

mkdir -p "$build/crashes"
pids=()
for binary in "$build"/fuzz/*_fuzz; do
    name=$(basename "$binary" _fuzz)
    scratch="$build/corpus/$name"
    mkdir -p "$scratch"
    seeds=()
    for dir in $(seeds_for "$name"); do [ -d "$dir" ] && seeds+=("$dir"); done
    # The first folder is written to: the scratch one, never the committed seeds.
    "$binary" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 \
        "$scratch" "${seeds[@]}" >"$build/$name.log" 2>&1 &
    pids+=("$!:$name")
done

failed=0
for entry in "${pids[@]}"; do
    pid=${entry%%:*}
    name=${entry#*:}
    if wait "$pid"; then
        runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$name.log" | grep -o '[0-9]*$' || echo '?')
        echo "fuzz $name: ${seconds}s, $runs inputs, no crash"
    else
        echo "fuzz $name: FAILED, see $build/$name.log and $build/crashes/"
        tail -n 30 "$build/$name.log"
        failed=1
    fi
done
exit $failed
