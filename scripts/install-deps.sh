#!/usr/bin/env bash
# Installs the Debian packages the viewer, its tests and its tools need. Safe to run again:
# it only asks apt for what is missing.
#
#   scripts/install-deps.sh          the window, the tests, the tools
#   scripts/install-deps.sh --web    and the live viewer for the browser with its tests
#                                    (make web, make test)
set -euo pipefail

packages=(
    build-essential cmake clang-format
    libsdl2-dev libx11-dev libcups2-dev libpng-dev unifont
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-apps x11-utils
    cups cups-client cups-daemon zip
    clang-14 libclang-rt-14-dev
)

# The browser build and its tests: Debian's emscripten (it brings its clang, binaryen and
# prebuilt libraries) and Chromium. Node.js and npm are taken as they are when the machine has
# them from elsewhere: Debian's npm would replace such a Node.js.
if [ "${1:-}" = --web ]; then
    packages+=(emscripten chromium)
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
