#!/usr/bin/env bash
# The export's figures in docs/performance.md, on one core as the export runs: pages a second
# for a dense article and the sample's site and pictures (bench/export_bench.cpp), every way of
# compressing the same page pictures that was measured, and ansilove drawing the same pages.
#
#   bench/export-speed.sh [BUILD_DIR]    (default: build; `make build` first)
set -euo pipefail
build=${1:-build}
bench="$build/bench/zelk_bench"
if [ ! -x "$bench" ]; then
    echo "export-speed.sh: $bench is missing; run make build first" >&2
    exit 1
fi
exec taskset -c 0 "$bench" \
    --benchmark_filter='BM_ExportDenseArticle|BM_ExportSample|BM_PictureCompression|BM_AnsiloveSamePages'
