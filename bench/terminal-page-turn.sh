#!/usr/bin/env bash
# What a page turn and a menu step cost in the terminal's text cells, beside a plain pager
# (less) turning pages of the same article in the same tmux pane, in one run: the bytes each
# sends to the terminal and the processor time each spends; and the viewer's processor time
# while it waits for a key. With BEFORE set to another build's zelkview, that build is measured
# too, in the same run, so that a change is seen against the same load. Prints a Markdown table.
#
# Usage: [BEFORE=other/zelkview] bench/terminal-page-turn.sh [page turns]   (after `make build`)
set -euo pipefail
cd "$(dirname "$0")/.."
turns=${1:-200}
build=${BUILD:-build}
viewer="$PWD/$build/zelkview"
before=${BEFORE:-}
[ -x "$viewer" ] || { echo "build first: make build" >&2; exit 1; }
[ -z "$before" ] || [ -x "$before" ] || { echo "BEFORE is no program: $before" >&2; exit 1; }
command -v tmux >/dev/null && command -v less >/dev/null || { echo "needs tmux and less" >&2; exit 1; }

work=$(mktemp -d)
# A tmux server of its own for each program measured, so that none starts while another ends.
server=0
tmux_() { tmux -S "$work/socket-$server" -f /dev/null "$@"; }
next_server() {
    tmux_ kill-server 2>/dev/null || true
    server=$((server + 1))
}
trap 'next_server; rm -rf "$work"' EXIT

# One long article first (the sample magazine's feature sixty times over, about 400 pages),
# then the sample's own articles, so that the menu has entries to step through.
mkdir "$work/mag"
cp examples/magazine/*.TXT "$work/mag/"
for _ in $(seq 1 60); do cat examples/magazine/HISTORY.TXT; done >"$work/mag/LONG.TXT"
entries=$(($(head -n 1 examples/magazine/VIEW.DAT | tr -dc 0-9) + 1))
{
    printf '%d\r\nLONG.TXT    The long feature, sixty times over\r\n' "$entries"
    tail -n +2 examples/magazine/VIEW.DAT
} >"$work/mag/VIEW.DAT"
menu_cycles=4

# Nanoseconds the process has run on a processor, all its threads.
cpu_ns() {
    local total=0 task
    for task in /proc/"$1"/task/*/schedstat; do total=$((total + $(cut -d' ' -f1 "$task"))); done
    echo "$total"
}
# Bytes the process has handed to write() and its kin, all its descriptors.
written() { awk '$1 == "wchar:" { print $2 }' /proc/"$1"/io; }
# The pane as text, and with its colours (a menu step changes colours only).
screen() { tmux_ capture-pane -p -t bench; }
coloured() { tmux_ capture-pane -p -e -t bench; }
# Waits until the pane (as the command shows it) is no longer what is given.
wait_change() {
    local show=$1 before=$2 i
    for i in $(seq 1 500); do
        [ "$($show)" != "$before" ] && return 0
        sleep 0.01
    done
    echo "the pane did not change" >&2
    exit 1
}
wait_for() {
    local i
    for i in $(seq 1 500); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.01
    done
    echo "never saw: $1" >&2
    exit 1
}
# Waits until the process has written nothing more for a moment: the last turn's bytes are in.
settle() {
    local last now
    now=$(written "$1")
    while :; do
        last=$now
        sleep 0.2
        now=$(written "$1")
        [ "$now" = "$last" ] && return 0
    done
}
child_of_pane() {
    local shell
    shell=$(tmux_ display-message -p -t bench '#{pane_pid}')
    cat /proc/"$shell"/task/"$shell"/children | cut -d' ' -f1
}
# Presses the keys in turn, each once the pane shows what the one before did; sets per_press_us
# (processor time) and per_press_bytes (bytes written) of the process, per key.
press() {
    local pid=$1 show=$2 cpu_start bytes_start key before n=0
    shift 2
    cpu_start=$(cpu_ns "$pid")
    bytes_start=$(written "$pid")
    for key in "$@"; do
        before=$($show)
        tmux_ send-keys -t bench "$key"
        wait_change "$show" "$before"
        n=$((n + 1))
    done
    settle "$pid"
    per_press_us=$(awk -v ns=$(($(cpu_ns "$pid") - cpu_start)) -v n="$n" 'BEGIN { printf "%.1f", ns / n / 1000 }')
    per_press_bytes=$(awk -v b=$(($(written "$pid") - bytes_start)) -v n="$n" 'BEGIN { printf "%.0f", b / n }')
}
repeat() { local i; for i in $(seq 1 "$2"); do echo "$1"; done; }

# One viewer in a fresh pane: the wait at the menu, the menu steps, the page turns. Sets the
# figures named after the build given.
measure_viewer() {
    local name=$1 program=$2 pid idle_start keys
    next_server
    tmux_ new-session -d -s bench -x 80 -y 30 -e COLORTERM= \
        "cd '$work' && '$program' --terminal=cells; exec sleep 600"
    wait_for "PRESS [ENTER] TO CONTINUE"
    pid=$(child_of_pane)
    tmux_ send-keys -t bench Enter
    wait_for "ZELK DIRECTORY"
    tmux_ send-keys -t bench -l "mag/"
    tmux_ send-keys -t bench Enter
    wait_for "[Q] - QUIT ZELK VIEWER"

    idle_start=$(cpu_ns "$pid")
    sleep 5
    printf -v "idle_$name" '%s' $((($(cpu_ns "$pid") - idle_start) / 1000))

    # Down to the last entry and back up to the first, a few times over.
    mapfile -t keys < <(for _ in $(seq 1 "$menu_cycles"); do
        repeat Down $((entries - 1))
        repeat Up $((entries - 1))
    done)
    press "$pid" coloured "${keys[@]}"
    printf -v "menu_us_$name" '%s' "$per_press_us"
    printf -v "menu_bytes_$name" '%s' "$per_press_bytes"

    tmux_ send-keys -t bench Enter
    wait_for "The long life of the plain text file"
    mapfile -t keys < <(repeat Enter "$turns")
    press "$pid" screen "${keys[@]}"
    printf -v "turn_us_$name" '%s' "$per_press_us"
    printf -v "turn_bytes_$name" '%s' "$per_press_bytes"
    kill -TERM "$pid"
}

measure_viewer after "$viewer"
[ -z "$before" ] || measure_viewer before "$before"

# less in the same pane size, on the same article.
next_server
tmux_ new-session -d -s bench -x 80 -y 30 "cd '$work' && LESS= exec less mag/LONG.TXT"
wait_for "The long life of the plain text file"
less_pid=$(tmux_ display-message -p -t bench '#{pane_pid}')
mapfile -t keys < <(repeat Space "$turns")
press "$less_pid" screen "${keys[@]}"
less_turn_us=$per_press_us
less_turn_bytes=$per_press_bytes

if [ -n "$before" ]; then
    echo "| what | viewer before (cells) | viewer (cells) | less |"
    echo "| --- | --- | --- | --- |"
    echo "| bytes per page turn, $turns turns | $turn_bytes_before | $turn_bytes_after | $less_turn_bytes |"
    echo "| bytes per menu step, $((menu_cycles * 2 * (entries - 1))) steps | $menu_bytes_before | $menu_bytes_after | |"
    echo "| processor time per page turn | ${turn_us_before} µs | ${turn_us_after} µs | ${less_turn_us} µs |"
    echo "| processor time per menu step | ${menu_us_before} µs | ${menu_us_after} µs | |"
    echo "| processor time while waiting 5 s at the menu | ${idle_before} µs | ${idle_after} µs | |"
else
    echo "| what | viewer (cells) | less |"
    echo "| --- | --- | --- |"
    echo "| bytes per page turn, $turns turns | $turn_bytes_after | $less_turn_bytes |"
    echo "| bytes per menu step, $((menu_cycles * 2 * (entries - 1))) steps | $menu_bytes_after | |"
    echo "| processor time per page turn | ${turn_us_after} µs | ${less_turn_us} µs |"
    echo "| processor time per menu step | ${menu_us_after} µs | |"
    echo "| processor time while waiting 5 s at the menu | ${idle_after} µs | |"
fi
