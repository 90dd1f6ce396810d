#!/usr/bin/env bash
# Measures the viewer beside a minimal SDL2 window program (build/sdl_floor), in one run, under
# a private Xvfb, and prints Markdown tables with the ratios:
#  - start: time from start to the first frame on screen, and peak memory (median of RUNS);
#  - waiting: processor time and wake-ups while a screen waits for a key, for every screen that
#    waits (title, prompt with a directory typed, menu, article page, repair screen);
#  - keys: time from a key press to the complete frame it brings (median and 99th percentile),
#    the processor time the key costs the program and the X server, and the window's pixels
#    drawn, for the floor's redraw of its whole window, a menu step, a
#    typed character and a page turn; each series once with the X server, the program and the
#    timer sharing one processor and once spread over four (taskset), the floor in each.
# Keys are pressed and frames seen by build/key_to_frame (tools/key_to_frame.cpp), through the X
# server's XTEST and DAMAGE extensions: no screenshot is taken while keys are timed. Keys start
# PAUSE_MS apart, the floor's as the viewer's. The page turns are turned in an article of at
# least 200 pages made here of the sample's articles, their Ctrl+Z taken out, so that every key
# of the series turns a page.
#
# With "wayland" first, both programs run as native Wayland clients of a private weston (its X11
# backend in the same Xvfb lends it a keyboard; its kiosk shell shows each client full screen
# at 1280x960; no X11 for the clients): start, memory and waiting are measured the same way,
# through weston's window; the key series are left out, since weston's repaint clock decides
# when a frame appears there.
#
# Usage: scripts/measure-performance.sh [wayland] [RUNS]   (after `make build`; RUNS: 10)
#   VIEWER=path   measures another build of the viewer beside the same floor
#   BEFORE=path   also measures this build of the viewer in the same run, each start and each
#                 key series beside the others' (start-up, memory and keys; not the waiting)
#   KEYS=n        key presses timed in each series (default 200)
#   PAUSE_MS=n    from one key press to the next (default 100)
#   CPUS_ONE, CPUS_FOUR   the processors of the two pinnings (taskset lists; default the
#                 machine's last one and last four); start-up and waiting run on CPUS_FOUR
#   IDLE_SECONDS  how long each waiting screen is watched (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=x11
if [ "${1:-}" = wayland ]; then
    mode=wayland
    shift
fi
runs=${1:-10}
keys=${KEYS:-200}
keys=$(( keys + keys % 2 ))  # even: each series of two keys in turn ends where it began
idle_seconds=${IDLE_SECONDS:-5}
pause_ms=${PAUSE_MS:-100}
processors=$(nproc)
cpus_one=${CPUS_ONE:-$(( processors - 1 ))}
cpus_four=${CPUS_FOUR:-$(( processors > 4 ? processors - 4 : 0 ))-$(( processors - 1 ))}
cpus=$cpus_four
build=${BUILD:-build}
viewer=$(realpath "${VIEWER:-$build/zelkview}")
floor=$(realpath "$build/sdl_floor")
before=
[ -z "${BEFORE:-}" ] || before=$(realpath "$BEFORE")
timer=$(realpath "$build/key_to_frame")
for program in "$viewer" "$floor" ${before:+"$before"}; do
    [ -x "$program" ] || { echo "$program is missing: build first (make build)" >&2; exit 1; }
done
[ -x "$timer" ] || {
    echo "$timer is missing: it needs libxtst-dev and libxdamage-dev" \
        "(scripts/install-deps.sh test), then make build" >&2
    exit 1
}
command -v xdotool >/dev/null && command -v xwd >/dev/null ||
    { echo "xdotool and xwd are needed: scripts/install-deps.sh test" >&2; exit 1; }
[ "$mode" = x11 ] || command -v weston >/dev/null ||
    { echo "weston is needed: scripts/install-deps.sh test" >&2; exit 1; }

work=$(mktemp -d)
pid=
xvfb=
weston=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$weston" ] && kill "$weston" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/fd"
taskset -c "$cpus" Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset \
    3>"$work/fd" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$work/fd"
export DISPLAY=":$number"

now_ms() { date +%s%3N; }

# The private weston and what its clients need: its socket, no X display, and an arrow of one
# transparent pixel as the pointer (an Xcursor file), so that nothing but the client's frame
# makes weston's window other than black.
client_env=()
if [ "$mode" = wayland ]; then
    mkdir -m 700 "$work/runtime"
    mkdir -p "$work/icons/invisible/cursors"
    printf 'Xcur\x10\0\0\0\0\0\1\0\1\0\0\0\2\0\xfd\xff\x18\0\0\0\x1c\0\0\0'\
'\x24\0\0\0\2\0\xfd\xff\x18\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0'\
'\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' >"$work/icons/invisible/cursors/left_ptr"
    XDG_RUNTIME_DIR="$work/runtime" weston --no-config --backend=x11-backend.so \
        --shell=kiosk-shell.so --use-pixman --width=1280 --height=960 --idle-time=0 \
        --socket=measure >"$work/weston.log" 2>&1 &
    weston=$!
    give_up=$(( $(now_ms) + 20000 ))
    until [ -S "$work/runtime/measure" ] &&
        weston_window=$(xwininfo -root -tree | awk '/"Weston Compositor/ {print $1; exit}') &&
        [ -n "$weston_window" ]; do
        [ "$(now_ms)" -lt "$give_up" ] || { echo "weston did not start" >&2; exit 1; }
        sleep 0.05
    done
    xwd -silent -id "$weston_window" -out "$work/no_client"
    client_env=(env -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=measure
        XCURSOR_PATH="$work/icons" XCURSOR_THEME=invisible)
fi

# Nanoseconds the process has run on a processor, all its threads (the scheduler's own count,
# finer than the 10 ms ticks of /proc/PID/stat).
cpu_ns() {
    local total=0 task
    for task in /proc/"$1"/task/*/schedstat; do total=$(( total + $(cut -d' ' -f1 "$task") )); done
    echo "$total"
}

# Times the process went to sleep of its own accord, all its threads: each is a wake-up later.
sleeps() {
    local total=0 task
    for task in /proc/"$1"/task/*/status; do
        total=$(( total + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task") ))
    done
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

# Starts the program in a folder; sets pid and window (on Wayland, weston's, once the
# program's first frame shows in it).
launch() {
    local program=$1 folder=$2
    (cd "$folder" && exec taskset -c "$cpus" "${client_env[@]}" "$program") 2>"$work/stderr" &
    pid=$!
    if [ "$mode" = wayland ]; then
        window=$weston_window
        return
    fi
    retry window_of "$pid" || {
        echo "$program shows no window" >&2
        cat "$work/stderr" >&2
        return 1
    }
}

# Starts the program and gives its window the keyboard, once its first screen is complete.
launch_for_keys() {
    launch "$@"
    xdotool windowfocus --sync "$window"
    [ "$mode" = x11 ] || retry shown "$window"
    settle
}

# On Wayland the next start must begin from weston's black screen again.
finish() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    if [ "$mode" = wayland ]; then retry blank "$window"; fi
}

# Waits until the window has gone this many milliseconds without being drawn.
settle() { taskset -c "$cpus" "$timer" "$window" settle "${1:-500}"; }

# Presses keys by name, each once, each when the screen the one before led to is drawn (the
# menu drops keys typed ahead of it).
press() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        settle
    done
}

# A frame counts as shown once the window's pixels are no longer all black. The whole window is
# captured first, so a check costs the same whatever the program draws.
# On Wayland: once weston's window differs from its look with no client (its pixels carry an
# alpha byte, so black is not all zeros there).
shown() {
    xwd -silent -id "$1" -out "$work/shot" 2>/dev/null || return 1
    if [ "$mode" = wayland ]; then
        ! cmp -s "$work/shot" "$work/no_client"
        return
    fi
    [ "$(tail -c +8000 "$work/shot" | tr -d '\000' | head -c 1 | wc -c)" -gt 0 ]
}
blank() { ! shown "$1"; }

# Prints: milliseconds from start to the first frame, and peak kB once the program waits.
measure_start() {
    local program=$1 started checked give_up
    started=$(now_ms)
    launch "$program" examples/magazine
    give_up=$(( started + 20000 ))
    while checked=$(now_ms); ! shown "$window"; do
        [ "$checked" -lt "$give_up" ] || { echo "no frame shown" >&2; return 1; }
    done
    settle
    echo "$(( checked - started )) $(awk '/VmHWM/ {print $2}' "/proc/$pid/status")"
    finish
}

# Appends to the file "waiting": the screen's name, processor % of one core and wake-ups a
# second while the program waits for a key.
watch_waiting() {
    local name=$1 cpu_before sleeps_before
    cpu_before=$(cpu_ns "$pid")
    sleeps_before=$(sleeps "$pid")
    sleep "$idle_seconds"
    awk -v name="$name" -v ns="$(( $(cpu_ns "$pid") - cpu_before ))" \
        -v n="$(( $(sleeps "$pid") - sleeps_before ))" -v s="$idle_seconds" \
        'BEGIN {printf "%s|%.3f|%.1f\n", name, 100 * ns / (s * 1e9), n / s}' >>"$work/waiting"
}

# Times a series of keys (taken in turn) into the file named by the first argument; left out
# on Wayland.
time_keys() {
    [ "$mode" = x11 ] || return 0
    local series=$1
    shift
    taskset -c "$cpus" "$timer" "$window" keys "$keys" "$pid" "$xvfb" "$pause_ms" "$@" \
        >"$work/$series"
}

# Pins the X server (all its threads) and everything started from now on to the processors.
pin() {
    cpus=$1
    taskset -a -pc "$cpus" "$xvfb" >/dev/null
}

# A magazine of one article of at least 200 pages, and more than the page turns timed, made of
# the sample's articles with their Ctrl+Z (the end of a file's data) taken out; and an empty
# folder for the repair screen.
mkdir -p "$work/long" "$work/empty"
: >"$work/long/LONG.TXT"
printf '1\r\nLONG.TXT    A long read\r\n' >"$work/long/VIEW.DAT"
pages=$(( keys + 2 > 200 ? keys + 2 : 200 ))
while [ "$(wc -l <"$work/long/LONG.TXT")" -lt $(( 24 * pages )) ]; do
    cat examples/magazine/*.TXT | tr -d '\032' >>"$work/long/LONG.TXT"
done

echo "start-up, $runs runs each ..." >&2
: >"$work/floor_start"; : >"$work/viewer_start"; : >"$work/before_start"; : >"$work/waiting"
for _ in $(seq "$runs"); do
    measure_start "$floor" >>"$work/floor_start"
    [ -z "$before" ] || measure_start "$before" >>"$work/before_start"
    measure_start "$viewer" >>"$work/viewer_start"
done

echo "the floor: waiting ..." >&2
launch_for_keys "$floor" examples/magazine
watch_waiting "sdl_floor"
finish

echo "the viewer on the sample magazine: every screen waiting ..." >&2
launch_for_keys "$viewer" examples/magazine
watch_waiting "title"
press Return period slash
watch_waiting "prompt, ./ typed"
press Return
watch_waiting "menu"
press Down Return
watch_waiting "article page"
finish

echo "the viewer: the repair screen ..." >&2
launch_for_keys "$viewer" "$work/empty"
press Return Return
watch_waiting "repair"
finish

# The viewer's key series: a typed character and a menu step on the sample magazine, and page
# turns in the long article; the files are named after the build (after, before).
time_viewer_keys() {
    local program=$1 build_name=$2 on=$3
    launch_for_keys "$program" examples/magazine
    press Return
    time_keys "typed_keys.$build_name.$on" a BackSpace
    press period slash Return
    time_keys "menu_keys.$build_name.$on" Down Up
    finish
    launch_for_keys "$program" "$work/long"
    press Return Return Return
    time_keys "page_keys.$build_name.$on" Return
    finish
}

# Every key series, on the processors given: the floor's redraw, then each build's.
time_series() {
    local on=$1
    pin "$2"
    echo "$keys keys in each series, $on, $pause_ms ms apart ..." >&2
    launch_for_keys "$floor" examples/magazine
    time_keys "floor_keys.$on" space
    finish
    [ -z "$before" ] || time_viewer_keys "$before" before "$on"
    time_viewer_keys "$viewer" after "$on"
}
if [ "$mode" = x11 ]; then
    time_series one "$cpus_one"
    time_series four "$cpus_four"
fi

# The value at a fraction of the sorted column $2 of file $1: 0.5 the median, 0.99 the 99th
# percentile (the smallest value that at least that share of the runs does not exceed).
quantile() {
    cut -d' ' -f"$2" "$1" | sort -g |
        awk -v q="$3" '{v[NR] = $1} END {i = int(q * NR); if (i < q * NR) i++; if (i < 1) i = 1; print v[i]}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
ms() { awk -v us="$1" 'BEGIN {printf "%.2f", us / 1000}'; }

f_ms=$(quantile "$work/floor_start" 1 0.5); f_kb=$(quantile "$work/floor_start" 2 0.5)
v_ms=$(quantile "$work/viewer_start" 1 0.5); v_kb=$(quantile "$work/viewer_start" 2 0.5)
echo
if [ -n "$before" ]; then
    b_ms=$(quantile "$work/before_start" 1 0.5); b_kb=$(quantile "$work/before_start" 2 0.5)
    echo "| start (median of $runs runs, $mode) | sdl_floor | before | ratio | zelkview | ratio |"
    echo "|---|---|---|---|---|---|"
    echo "| start to first frame, ms | $f_ms | $b_ms | $(ratio "$b_ms" "$f_ms") | $v_ms | $(ratio "$v_ms" "$f_ms") |"
    echo "| peak memory (VmHWM), kB | $f_kb | $b_kb | $(ratio "$b_kb" "$f_kb") | $v_kb | $(ratio "$v_kb" "$f_kb") |"
else
    echo "| start (median of $runs runs, $mode) | sdl_floor | zelkview | ratio |"
    echo "|---|---|---|---|"
    echo "| start to first frame, ms | $f_ms | $v_ms | $(ratio "$v_ms" "$f_ms") |"
    echo "| peak memory (VmHWM), kB | $f_kb | $v_kb | $(ratio "$v_kb" "$f_kb") |"
fi
echo
echo "| waiting for a key (${idle_seconds} s, $mode) | processor, % of one core | wake-ups a second |"
echo "|---|---|---|"
while IFS='|' read -r name cpu wakeups; do echo "| $name | $cpu | $wakeups |"; done <"$work/waiting"

[ "$mode" = x11 ] || exit 0
mb() { awk -v px="$1" 'BEGIN {printf "%.2f", px * 4 / 1e6}'; }
echo
echo "| $keys keys each, $pause_ms ms apart | processors | key to frame, median ms | p99 ms | ratios to the floor | processor a key, median ms | ratio | X server a key, median ms | ratio | drawn, MB |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for on in one four; do
    floor_keys=$work/floor_keys.$on
    f_median=$(quantile "$floor_keys" 1 0.5); f_p99=$(quantile "$floor_keys" 1 0.99)
    f_cpu=$(quantile "$floor_keys" 2 0.5); f_server=$(quantile "$floor_keys" 3 0.5)
    for series in floor_keys ${before:+menu_keys.before typed_keys.before page_keys.before} \
        menu_keys.after typed_keys.after page_keys.after; do
        case $series in
            floor_keys) name="sdl_floor: redraw of the window" ;;
            menu_keys.*) name="menu step (Down, Up)" ;;
            typed_keys.*) name="typed character (a, BackSpace)" ;;
            page_keys.*) name="page turn (Enter)" ;;
        esac
        case $series in
            *.before) name="before: $name" ;;
        esac
        file=$work/$series.$on
        median=$(quantile "$file" 1 0.5); p99=$(quantile "$file" 1 0.99)
        cpu=$(quantile "$file" 2 0.5); server=$(quantile "$file" 3 0.5)
        echo "| $name | $on | $(ms "$median") | $(ms "$p99") | $(ratio "$median" "$f_median"), $(ratio "$p99" "$f_p99") | $(ms "$cpu") | $(ratio "$cpu" "$f_cpu") | $(ms "$server") | $(ratio "$server" "$f_server") | $(mb "$(quantile "$file" 4 0.5)") |"
    done
done
