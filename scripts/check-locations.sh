#!/usr/bin/env bash
# Fails when a location number of src/core/errors/location.h is raised at more than one place,
# or at none: the number after "pgm-ctr:" in a report must lead to exactly one line of code.
set -euo pipefail
cd "$(dirname "$0")/.."
locations=src/core/errors/location.h

status=0
names=$(grep -o 'inline constexpr int k[A-Za-z0-9]* = [0-9]*' "$locations" | awk '{print $4}')
for name in $names; do
    [ "$name" = kUnknown ] && continue
    uses=$(grep -rn --include='*.cpp' --include='*.h' "location::$name\b" src |
        grep -v "^$locations:" || true)
    count=$(printf '%s' "$uses" | grep -c . || true)
    if [ "$count" -ne 1 ]; then
        echo "location::$name is used at $count places:"
        [ -n "$uses" ] && printf '  %s\n' "$uses"
        status=1
    fi
done
numbers=$(grep -o 'inline constexpr int k[A-Za-z0-9]* = [0-9]*' "$locations" | awk '{print $6}')
duplicates=$(printf '%s\n' $numbers | sort | uniq -d)
if [ -n "$duplicates" ]; then
    echo "location numbers given twice: $duplicates"
    status=1
fi
exit $status
