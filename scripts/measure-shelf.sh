#!/usr/bin/env bash
# Measures the export of a shelf (docs/performance.md, "A shelf of issues"): made-up issues of 12
# articles of 20 KB (scripts/make-issues.py), 20 and 200 of them, each exported on one core
# (taskset -c 0) with its time and peak memory (/usr/bin/time -v); Pagefind's index over the
# larger shelf, its time and size beside the text's; the first search on it in Chromium, from
# the word typed to the results shown (tests/web/measure_shelf.mjs); and the pages a second
# beside ansilove drawing the same pages (ansilove -t ans on each page's 24 lines, one core).
#
#   scripts/measure-shelf.sh [SMALL LARGE]   (after make build; default 20 200; RUNS=10)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$repo/build}
program=$build/zelkview
small=${1:-20}
large=${2:-200}
[ -x "$program" ] || { echo "$program is missing: make build" >&2; exit 1; }
for tool in /usr/bin/time taskset ansilove chromium node; do
    command -v "$tool" >/dev/null || { echo "$tool is needed: scripts/install-deps.sh test" >&2; exit 1; }
done
"$repo/scripts/node-deps.sh" "$repo/tools/site" "$build/site-deps"
"$repo/scripts/node-deps.sh" "$repo/tests/web" "$build/web-test-deps"
pagefind=$build/site-deps/node_modules/.bin/pagefind
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds and peak kilobytes of a command, from /usr/bin/time -v's report in FILE.
seconds() { awk -F': ' '/Elapsed/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$1"; }
peak_kb() { awk -F': ' '/Maximum resident/ { print $2 }' "$1"; }

python3 "$repo/scripts/make-issues.py" "$work/issues" "$large"
echo "| issues | pages | seconds (one core) | pages a second | peak memory (MB) | site (MB) |"
echo "|---|---|---|---|---|---|"
for count in "$small" "$large"; do
    issues=()
    for n in $(seq 1 "$count"); do issues+=("$work/issues/$(printf 'issue-%03d' "$n")"); done
    site=$work/site-$count
    /usr/bin/time -v -o "$work/time-$count" taskset -c 0 "$program" --export "$site" "${issues[@]}" \
        >"$work/said-$count"
    pages=$(find "$site" -name 'article-*-page-*.html' | wc -l)
    s=$(seconds "$work/time-$count")
    printf '| %d | %d | %.2f | %.0f | %.1f | %.0f |\n' "$count" "$pages" "$s" "$(echo "$pages / $s" | bc -l)" \
        "$(echo "$(peak_kb "$work/time-$count") / 1024" | bc -l)" "$(du -sm "$site" | cut -f1)"
done
echo
echo "The ratio of the two times: $(echo "$(seconds "$work/time-$large") / $(seconds "$work/time-$small")" | bc -l | cut -c1-5)"

# Pagefind over the larger shelf, as --search runs it; the shelf's pages then carry the box.
site=$work/site-$large
issues=()
for n in $(seq 1 "$large"); do issues+=("$work/issues/$(printf 'issue-%03d' "$n")"); done
/usr/bin/time -v -o "$work/time-search" env PAGEFIND="$pagefind" "$program" --export "$site" --search \
    "${issues[@]}" >/dev/null
/usr/bin/time -v -o "$work/time-pagefind" "$pagefind" --quiet --site="$site"
text=$(cat "$site"/issue-*/article-*.txt | wc -c)
index=$(du -sb "$site/pagefind" | cut -f1)
pieces=$(find "$site/pagefind" -type f | wc -l)
echo
echo "| text of the articles (MB) | Pagefind's index (MB) | its files | Pagefind's seconds | its peak memory (MB) |"
echo "|---|---|---|---|---|"
printf '| %.1f | %.1f | %d | %.2f | %.0f |\n' "$(echo "$text / 1048576" | bc -l)" "$(echo "$index / 1048576" | bc -l)" \
    "$pieces" "$(seconds "$work/time-pagefind")" "$(echo "$(peak_kb "$work/time-pagefind") / 1024" | bc -l)"
echo
ZELK_SHELF=$site ZELK_NODE_MODULES=$build/web-test-deps/node_modules ZELK_SOURCE_DIR=$repo \
    ZELK_WEB_DIR=$site node "$repo/tests/web/measure_shelf.mjs" zeppelin magazine

# ansilove draws each page of the smaller shelf from its 24 lines (the pages the export makes of
# these articles, whose lines all fit a row), one process a page.
pages_dir=$work/pages
mkdir -p "$pages_dir"
for n in $(seq 1 "$small"); do
    issue=$(printf 'issue-%03d' "$n")
    for article in "$work/issues/$issue"/ART*.TXT; do
        split -l 24 -d -a 3 "$article" "$pages_dir/$issue-$(basename "$article" .TXT)-"
    done
done
page_count=$(find "$pages_dir" -type f | wc -l)
/usr/bin/time -v -o "$work/time-ansilove" taskset -c 0 sh -c \
    'for page in "$1"/*; do ansilove -q -t ans -o "$page.png" "$page" >/dev/null; done' sh "$pages_dir"
s=$(seconds "$work/time-ansilove")
echo
echo "| renderer | pages | seconds (one core) | pages a second |"
echo "|---|---|---|---|"
small_pages=$(find "$work/site-$small" -name 'article-*-page-*.html' | wc -l)
small_s=$(seconds "$work/time-$small")
printf '| zelkview --export (HTML, PNG and text) | %d | %.2f | %.0f |\n' "$small_pages" "$small_s" "$(echo "$small_pages / $small_s" | bc -l)"
printf '| ansilove -t ans (PNG) | %d | %.2f | %.0f |\n' "$page_count" "$s" "$(echo "$page_count / $s" | bc -l)"
