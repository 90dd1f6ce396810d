#!/usr/bin/env bash
# Runs the live viewer's tests in headless Chromium (tests/web/*.test.mjs) against the page that
# `make web` put together. playwright-core comes from the npm registry, pinned by
# tests/web/package-lock.json, installed into the build tree; the browser is the system's
# Chromium, never one of Playwright's downloads.
#
#   scripts/test-web.sh WEB_DIR      (the page, normally build/web)
#
# The tests compare a page with the viewer's own screen of it, exported by the native program:
# ZELK_PROGRAM, or zelkview in the build folder beside WEB_DIR.
#
# Exits 77 (skipped) when a tool is missing on a developer's machine; in CI (CI=true) that is a
# failure.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
web_dir=$(cd "${1:?usage: test-web.sh WEB_DIR}" 2>/dev/null && pwd) || web_dir=$1
deps_dir=$(dirname "$web_dir")/web-test-deps
skipped=77

missing() {
    if [ "${CI:-}" = true ]; then
        echo "test-web.sh: $1" >&2
        exit 1
    fi
    echo "test-web.sh: skipped: $1" >&2
    exit $skipped
}

command -v node >/dev/null || missing "node is not installed (scripts/install-deps.sh test)"
command -v npm >/dev/null || missing "npm is not installed (scripts/install-deps.sh test)"
# playwright-core 1.64 runs on Node.js 20 and later; Debian 12's own is 18.
node_major=$(node -p 'process.versions.node.split(".")[0]')
[ "$node_major" -ge 20 ] || missing "Node.js $(node --version) is too old for playwright-core: 20 or later"
chromium=${ZELK_CHROMIUM:-$(command -v chromium || true)}
[ -n "$chromium" ] || missing "chromium is not installed (scripts/install-deps.sh test)"
[ -f "$web_dir/zelkview.wasm" ] || missing "no page in $web_dir: build it with 'make web'"
program=${ZELK_PROGRAM:-$(dirname "$web_dir")/zelkview}
[ -x "$program" ] || missing "no viewer program at $program: build it with 'make build'"

"$repo/scripts/node-deps.sh" "$repo/tests/web" "$deps_dir"
# Pagefind for the shelf's search, pinned by tools/site/package-lock.json.
site_deps_dir=$(dirname "$web_dir")/site-deps
"$repo/scripts/node-deps.sh" "$repo/tools/site" "$site_deps_dir"
export PAGEFIND=$site_deps_dir/node_modules/.bin/pagefind

export ZELK_WEB_DIR=$web_dir ZELK_SOURCE_DIR=$repo ZELK_CHROMIUM=$chromium ZELK_PROGRAM=$program
export ZELK_NODE_MODULES=$deps_dir/node_modules ZELK_ACTUAL_DIR=$(dirname "$web_dir")/golden-web
# The test files run side by side, each with a browser of its own.
exec node --test --test-concurrency=4 "$repo"/tests/web/*.test.mjs
