#!/usr/bin/env bash
# Measures the viewer beside a minimal SDL2 window program (build/sdl_floor), in one run, under
# a private Xvfb: time from start to the first frame on screen, peak memory, and processor use
# over 5 s while the program waits for a key. Prints a Markdown table with the ratios.
#
# Usage: scripts/measure-performance.sh [runs]   (after `make build`)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
build=${BUILD:-build}
viewer="$build/zelkview"
floor="$build/sdl_floor"
[ -x "$viewer" ] && [ -x "$floor" ] || { echo "build first: make build" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
mkfifo "$work/fd"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/fd" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$work/fd"
export DISPLAY=":$number"

now_ms() { date +%s%3N; }

# Nanoseconds the process has run on a processor, all its threads (the scheduler's own count,
# finer than the 10 ms ticks of /proc/PID/stat).
cpu_ns() {
    local total=0 task
    for task in /proc/"$1"/task/*/schedstat; do total=$(( total + $(cut -d' ' -f1 "$task") )); done
    echo "$total"
}

# Runs the command until it succeeds; gives up (and fails) after 20 s.
retry() {
    local give_up=$(( $(now_ms) + 20000 ))
    until "$@"; do
        [ "$(now_ms)" -lt "$give_up" ] || { echo "gave up waiting for: $*" >&2; return 1; }
    done
}

window_of() {
    window=$(xdotool search --pid "$1" 2>/dev/null | tail -n 1 || true)
    [ -n "$window" ]
}

# Starts the program in the sample magazine's folder; sets pid and window.
launch() {
    (cd examples/magazine && exec "../../$1") 2>"$work/stderr" &
    pid=$!
    retry window_of "$pid" || {
        echo "$1 shows no window" >&2
        cat "$work/stderr" >&2
        wait "$pid" || echo "exit status $?" >&2
        return 1
    }
}

changed() { [ "$(xwd -silent -id "$1" 2>/dev/null | md5sum)" != "$2" ]; }

# A frame counts as shown once the window's pixels are no longer all black. The whole window is
# captured first, so a check costs the same whatever the program draws.
shown() {
    xwd -silent -id "$1" -out "$work/shot" 2>/dev/null || return 1
    [ "$(tail -c +8000 "$work/shot" | tr -d '\000' | head -c 1 | wc -c)" -gt 0 ]
}

# Sets first to the milliseconds from $1 to the start of the capture that first saw a frame.
wait_for_first_frame() {
    local started=$1 give_up=$(( $(now_ms) + 20000 )) checked
    while checked=$(now_ms); ! shown "$window"; do
        [ "$checked" -lt "$give_up" ] || { echo "no frame shown" >&2; return 1; }
    done
    first=$(( checked - started ))
}

# Prints: milliseconds to first frame, peak kB, processor % over 5 s of waiting.
measure() {
    local program=$1 started window pid first peak before after
    started=$(now_ms)
    launch "$program"
    wait_for_first_frame "$started"
    sleep 3  # the title slide is over by then: the viewer waits for a key like the floor does
    before=$(cpu_ns "$pid")
    sleep 5
    after=$(cpu_ns "$pid")
    peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$first $peak $(awk -v ns="$((after - before))" 'BEGIN {printf "%.2f", 100 * ns / 5e9}')"
}

# Milliseconds from an Enter typed at the resting title to the changed screen, screenshots
# included: an upper bound of the viewer's own key-to-frame time.
key_to_frame() {
    local pid window before started
    launch "$viewer"
    sleep 3
    xdotool windowfocus "$window"
    sleep 0.2
    before=$(xwd -silent -id "$window" | md5sum)
    started=$(now_ms)
    xdotool key Return
    retry changed "$window" "$before"
    echo $(( $(now_ms) - started ))
    kill "$pid"; wait "$pid" 2>/dev/null || true
}

# The median of column $2 of file $1: one slow start of the X server does not move it.
median() { cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

: >"$work/viewer"; : >"$work/floor"; : >"$work/keys"
for _ in $(seq "$runs"); do
    measure "$floor" >>"$work/floor"
    measure "$viewer" >>"$work/viewer"
done
for _ in $(seq "$runs"); do key_to_frame >>"$work/keys"; done
f_ms=$(median "$work/floor" 1); f_kb=$(median "$work/floor" 2); f_cpu=$(median "$work/floor" 3)
v_ms=$(median "$work/viewer" 1); v_kb=$(median "$work/viewer" 2); v_cpu=$(median "$work/viewer" 3)
key_ms=$(median "$work/keys" 1)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }

echo "| figure (median of $runs runs) | sdl_floor | zelkview | ratio |"
echo "|---|---|---|---|"
echo "| start to first frame, ms | $f_ms | $v_ms | $(ratio "$v_ms" "$f_ms") |"
echo "| peak memory (VmHWM), kB | $f_kb | $v_kb | $(ratio "$v_kb" "$f_kb") |"
echo "| processor while waiting, % of one core | $f_cpu | $v_cpu | - |"
echo "| key press to changed screen, ms (with screenshots) | - | $key_ms | - |"
