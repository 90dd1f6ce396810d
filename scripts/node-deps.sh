#!/usr/bin/env bash
# Installs the npm packages pinned by a folder's package-lock.json into DEPS_DIR with `npm ci`,
# from the registry, again only when the lock file changed. Two folders have one:
# tests/web/ (playwright-core, no browser of its own) and tools/site/ (Pagefind, whose binary
# comes in the registry's @pagefind/linux-x64, never a download of its own).
#
#   scripts/node-deps.sh PACKAGE_DIR DEPS_DIR
set -euo pipefail

package_dir=${1:?usage: node-deps.sh PACKAGE_DIR DEPS_DIR}
deps_dir=${2:?usage: node-deps.sh PACKAGE_DIR DEPS_DIR}
# npm leaves its own record of what it installed there.
if ! cmp -s "$package_dir/package-lock.json" "$deps_dir/package-lock.json" ||
    [ ! -f "$deps_dir/node_modules/.package-lock.json" ]; then
    mkdir -p "$deps_dir"
    cp "$package_dir/package.json" "$package_dir/package-lock.json" "$deps_dir/"
    (cd "$deps_dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
