#!/usr/bin/env bash
# Installs the Debian packages a task needs, and only those that are missing:
#   scripts/install-deps.sh run    building and running the viewer
#   scripts/install-deps.sh site   that, and Node.js and npm for the search index (make site)
#   scripts/install-deps.sh test   that, and everything the tests, benchmarks, tools and the
#                                  live viewer for the browser need
# apt's own output goes to a log; the screen gets one line per step. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

run_packages=(
    build-essential cmake
    libsdl2-dev libx11-dev libwayland-dev libcups2-dev libzip-dev libpng-dev zlib1g-dev libansilove-dev
    libdeflate-dev
    python3 python3-fonttools python3-brotli
)
test_packages=(
    clang-format ansilove
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-apps x11-utils libxtst-dev libxdamage-dev
    weston libdecor-0-plugin-1-cairo
    tmux xterm xfonts-base fonts-dejavu-core kitty
    cups cups-client cups-daemon zip
    scdoc dpkg-dev desktop-file-utils appstream mandoc lintian
    chromium
    clang-14 libclang-rt-14-dev
)

case "${1:-test}" in
    run) packages=("${run_packages[@]}") ;;
    site)
        packages=("${run_packages[@]}")
        command -v node >/dev/null || packages+=(nodejs)
        command -v npm >/dev/null || packages+=(npm)
        ;;
    test)
        packages=("${run_packages[@]}" "${test_packages[@]}")
        # The browser build and its tests: Debian's emscripten (it brings its clang, binaryen
        # and prebuilt libraries) and Chromium. Node.js and npm are taken as they are when the
        # machine has them from elsewhere: Debian's npm would replace such a Node.js.
        packages+=(emscripten chromium)
        command -v node >/dev/null || packages+=(nodejs)
        command -v npm >/dev/null || packages+=(npm)
        ;;
    *)
        echo "usage: $0 run|site|test" >&2
        exit 2
        ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ${missing[*]}), then run this again." >&2
    exit 1
fi

log=build/install-deps.log
mkdir -p build
echo "Installing ${#missing[@]} Debian packages (apt's output: $log): ${missing[*]}"
if ! { "${as_root[@]}" apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q \
        --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    echo "apt-get failed; the last lines of $log:" >&2
    tail -n 20 "$log" >&2
    exit 1
fi
