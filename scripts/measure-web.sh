#!/usr/bin/env bash
# Measures the live viewer (docs/performance.md, "The viewer in a web page"): the size of what a reader
# downloads, raw and compressed; the time from the start of the page's load to the title's
# first frame, on this machine's loopback, in a fresh browser context each run; the processor
# time while the viewer waits for a key, beside a blank page; and, for the sample and each
# hostile archive of tests/web/zip_fixtures.mjs (docs/web.md), the renderer's peak memory and
# the longest task of the page's main thread.
#
#   scripts/measure-web.sh [WEB_DIR]     (default: build/web; RUNS=10, IDLE_SECONDS=30)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
web_dir=$(cd "${1:-$repo/build/web}" && pwd)
deps_dir=$(dirname "$web_dir")/web-test-deps

echo "What a reader downloads (bytes: raw, gzip -9, brotli -q 11 where brotli is installed):"
for file in zelkview.wasm zelkview.js viewer.js zip_reader.js index.html page.css; do
    raw=$(wc -c <"$web_dir/$file")
    gz=$(gzip -9 -c "$web_dir/$file" | wc -c)
    br=-
    command -v brotli >/dev/null && br=$(brotli -q 11 -c "$web_dir/$file" | wc -c)
    printf '  %-14s %8d %8d %8s\n' "$file" "$raw" "$gz" "$br"
done

"$repo/scripts/node-deps.sh" "$repo/tests/web" "$deps_dir"
export ZELK_WEB_DIR=$web_dir ZELK_SOURCE_DIR=$repo ZELK_CHROMIUM=${ZELK_CHROMIUM:-$(command -v chromium)}
export ZELK_NODE_MODULES=$deps_dir/node_modules ZELK_ACTUAL_DIR=$(dirname "$web_dir")/golden-web
exec node "$repo/tests/web/measure.mjs"
