#!/usr/bin/env bash
# Fails when a source file under src/ includes a header of a folder it may not use. The build
# enforces the same through include roots (CMakeLists.txt); this names the offending line.
# The table is the one in the README's map of the code: a folder and the folders it may use.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [core]="core"
    [screens]="screens core"
    [contents]="contents core"
    [reader]="reader core"
    [viewer]="viewer screens contents reader core"
    [platform/memory]="platform/memory core"
    [platform/posix]="platform/posix core"
    [platform/print]="platform/print platform/posix core"
    [platform/window]="platform/window platform/posix core"
    [platform/terminal]="platform/terminal platform/posix core"
    [platform/zip]="platform/zip platform/posix core"
    [platform/browser]="platform/browser platform/memory core"
    [export]="export viewer screens contents platform/memory core"
)

# The folder a header path belongs to: platform/<host>/x.h -> platform/<host>, core/x.h -> core.
folder_of() {
    case "$1" in
        platform/*/*) echo "${1%/*}" ;;
        */*) echo "${1%%/*}" ;;
        *) echo "" ;;
    esac
}

status=0
while IFS= read -r file; do
    relative=${file#src/}
    # The programs' entry points wire every layer together.
    case "$relative" in main.cpp | browser_main.cpp) continue ;; esac
    own=$(folder_of "$relative")
    if [ -z "${allowed[$own]+set}" ]; then
        echo "$file: folder '$own' is not in the table of scripts/check-layers.sh"
        status=1
        continue
    fi
    while IFS=: read -r line included; do
        target=$(folder_of "$included")
        [ -z "$target" ] && continue
        case " ${allowed[$own]} " in
            *" $target "*) ;;
            *)
                echo "$file:$line: $own may not include $included"
                status=1
                ;;
        esac
    done < <(grep -n '^#include "' "$file" | sed 's/^\([0-9]*\):#include "\([^"]*\)".*/\1:\2/')
done < <(find src -name '*.cpp' -o -name '*.h' | sort)
exit $status
