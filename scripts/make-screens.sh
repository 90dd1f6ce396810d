#!/usr/bin/env bash
# Draws every screen anew on the in-memory platform and writes the pictures to docs/screens/,
# the references the golden test compares with. Look at them before committing: a changed
# picture is a change to what a reader sees.
#
#   scripts/make-screens.sh [BUILD_DIR]     (default: build)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-"$repo/build"}

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target golden_tests
ZELK_UPDATE_GOLDEN=1 "$build/tests/golden_tests" --gtest_filter='ScreenPictures.*' --gtest_brief=1
git -C "$repo" status --short -- docs/screens
