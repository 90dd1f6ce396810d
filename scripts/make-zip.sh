#!/usr/bin/env bash
# Builds the archive a reader receives, ZELK.ZIP, from the sample magazine folder: the files
# side by side, no folders, names as they are on disk. The archive is the same byte for byte
# on every run, so it can be compared and checked: every file gets the issue's date and no
# owner or extra attributes.
#
#   scripts/make-zip.sh [OUTPUT]     (default: build/ZELK.ZIP)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source_dir="$repo/examples/magazine"
output=${1:-"$repo/build/ZELK.ZIP"}
issue_date=199403011200  # the date every file of the issue carries, [[CC]YY]MMDDhhmm

if ! command -v zip >/dev/null; then
    echo "make-zip.sh: zip is not installed; run scripts/install-deps.sh test" >&2
    exit 1
fi

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT

mapfile -t files < <(cd "$source_dir" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)
if [ ${#files[@]} -eq 0 ]; then
    echo "make-zip.sh: no files in $source_dir" >&2
    exit 1
fi
for file in "${files[@]}"; do
    cp -- "$source_dir/$file" "$staging/$file"
    TZ=UTC touch -t "$issue_date" -- "$staging/$file"
done

mkdir -p "$(dirname "$output")"
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")
rm -f -- "$output"
# -X: no owner or extended timestamps; -D: no folder entries; -k: DOS names and attributes.
(cd "$staging" && TZ=UTC zip -q -X -D -k "$output" -- "${files[@]}")
echo "$output"
