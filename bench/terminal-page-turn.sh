#!/usr/bin/env bash
# Processor time of a page turn in the terminal's text cells, beside a plain pager (less)
# turning pages of the same article in the same tmux pane, in one run; and the viewer's
# processor time while it waits for a key. Prints a Markdown table.
#
# Usage: bench/terminal-page-turn.sh [page turns]   (after `make build`)
set -euo pipefail
cd "$(dirname "$0")/.."
turns=${1:-200}
build=${BUILD:-build}
viewer="$PWD/$build/zelkview"
[ -x "$viewer" ] || { echo "build first: make build" >&2; exit 1; }
command -v tmux >/dev/null && command -v less >/dev/null || { echo "needs tmux and less" >&2; exit 1; }

work=$(mktemp -d)
tmux_() { tmux -S "$work/socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# One long article: the sample magazine's feature, sixty times over (about 400 pages).
mkdir "$work/mag"
for _ in $(seq 1 60); do cat examples/magazine/HISTORY.TXT; done >"$work/mag/LONG.TXT"
printf '1\r\nLONG.TXT    The long feature, sixty times over\r\n' >"$work/mag/VIEW.DAT"

# Nanoseconds the process has run on a processor, all its threads.
cpu_ns() {
    local total=0 task
    for task in /proc/"$1"/task/*/schedstat; do total=$((total + $(cut -d' ' -f1 "$task"))); done
    echo "$total"
}
screen() { tmux_ capture-pane -p -t bench; }
# Waits until the pane shows something other than the text given.
wait_change() {
    local before=$1 i
    for i in $(seq 1 500); do
        [ "$(screen)" != "$before" ] && return 0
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
child_of_pane() {
    local shell
    shell=$(tmux_ display-message -p -t bench '#{pane_pid}')
    cat /proc/"$shell"/task/"$shell"/children | cut -d' ' -f1
}
# Turns the pages with the key, each once the one before is on the pane; the processor time
# per turn, in microseconds.
turn_pages() {
    local pid=$1 key=$2 start end before
    start=$(cpu_ns "$pid")
    for _ in $(seq 1 "$turns"); do
        before=$(screen)
        tmux_ send-keys -t bench "$key"
        wait_change "$before"
    done
    end=$(cpu_ns "$pid")
    awk -v ns=$((end - start)) -v n="$turns" 'BEGIN { printf "%.1f", ns / n / 1000 }'
}

# The viewer first, then less in the same pane once the viewer has ended.
tmux_ new-session -d -s bench -x 80 -y 30 -e COLORTERM= \
    "cd '$work' && '$viewer' --terminal=cells; LESS= exec less mag/LONG.TXT"
wait_for "PRESS [ENTER] TO CONTINUE"
viewer_pid=$(child_of_pane)
tmux_ send-keys -t bench Enter
wait_for "ZELK DIRECTORY"
tmux_ send-keys -t bench -l "mag/"
tmux_ send-keys -t bench Enter
wait_for "[Q] - QUIT ZELK VIEWER"

idle_start=$(cpu_ns "$viewer_pid")
sleep 5
idle_end=$(cpu_ns "$viewer_pid")

tmux_ send-keys -t bench Enter
wait_for "The long life of the plain text file"
viewer_turn=$(turn_pages "$viewer_pid" Enter)

kill -TERM "$viewer_pid"
wait_for "The long life of the plain text file"
# The shell gave its place to less.
less_pid=$(tmux_ display-message -p -t bench '#{pane_pid}')
less_turn=$(turn_pages "$less_pid" Space)

echo "| what | viewer (cells) | less |"
echo "| --- | --- | --- |"
echo "| processor time per page turn, $turns turns | ${viewer_turn} µs | ${less_turn} µs |"
echo "| processor time while waiting 5 s at the menu | $(( (idle_end - idle_start) / 1000 )) µs | |"
