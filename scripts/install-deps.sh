#!/usr/bin/env bash
# Installs the Debian packages the viewer, its tests and its tools need. Safe to run again:
# it only asks apt for what is missing.
set -euo pipefail

packages=(
    build-essential cmake clang-format
    libsdl2-dev libx11-dev libcups2-dev libpng-dev unifont
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xdotool x11-apps x11-utils libxtst-dev libxdamage-dev
    cups cups-client cups-daemon zip
    clang-14 libclang-rt-14-dev
)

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
