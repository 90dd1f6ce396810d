#!/usr/bin/env bash
# Installs the browser tests' npm packages (tests/web/package-lock.json: playwright-core, no
# browser of its own) into DEPS_DIR, again only when the lock file changed.
#
#   scripts/web-node-deps.sh DEPS_DIR
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps_dir=${1:?usage: web-node-deps.sh DEPS_DIR}
if ! cmp -s "$repo/tests/web/package-lock.json" "$deps_dir/package-lock.json" ||
    [ ! -d "$deps_dir/node_modules/playwright-core" ]; then
    mkdir -p "$deps_dir"
    cp "$repo/tests/web/package.json" "$repo/tests/web/package-lock.json" "$deps_dir/"
    (cd "$deps_dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
