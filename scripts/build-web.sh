#!/usr/bin/env bash
# Builds the live viewer for the browser with Debian's emscripten: the WebAssembly module, its
# script and the page, put together in OUTPUT with the sample magazine.
#
#   scripts/build-web.sh [BUILD_DIR] [OUTPUT]    (default: build/web-build, build/web)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$repo/build/web-build"}
output=${2:-"$repo/build/web"}
mkdir -p "$output"
output=$(cd "$output" && pwd)

if ! command -v emcmake >/dev/null; then
    echo "build-web.sh: emscripten is not installed; run scripts/install-deps.sh test" >&2
    exit 1
fi
# emcc runs its JavaScript tools with node; a node that is not Debian's own (as on some
# machines) does not look in Debian's folder of Node modules, where emscripten's acorn is.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
# Debian's emscripten comes with its libraries built and its cache frozen; a cache of its own
# elsewhere would make emcc try to build them anew.
unset EM_CACHE

# emcmake would run build-time tools with a node flag that newer releases refuse.
flags=(-DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)")
[ "${CI:-}" = true ] && flags+=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
emcmake cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELK_WEB_OUTPUT="$output" \
    "${flags[@]}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
