#!/usr/bin/env bash
# A private print service for tests: a cupsd of its own under one folder, with one raw queue P,
# the default destination, whose backend writes every job's bytes to a file.
#
#   private-cupsd.sh start DIR   set up DIR (created if missing, must be empty), start cupsd,
#                                add queue P; prints the value for CUPS_SERVER.
#   private-cupsd.sh stop DIR    stop that cupsd and remove DIR.
#
# Jobs arrive as DIR/out/job-N (N the job id), each written whole before it appears. While
# DIR/backend-fault holds "media-empty", the backend reports the paper out and fails, which stops
# the queue. Clients use CUPS_SERVER=DIR/cups.sock with PRINTER and LPDEST unset (they override
# the default destination); CUPS_SERVERROOT=DIR/etc and HOME=DIR/home keep the host's client.conf
# and lpoptions out of the way.
#
# Needs root (cupsd runs its backends as user lp) and Debian's cups-daemon and cups-client.
# Exit status 77 means that cannot be had here; any other failure is 1, with the reason on stderr.
set -euo pipefail

readonly kCannotRun=77
readonly kStartDeadlineTenths=100
readonly kStopDeadlineTenths=50
readonly kDebianServerBin=/usr/lib/cups

fail() {
    echo "private-cupsd: $*" >&2
    # A half-started service is not left behind; DIR stays for its logs until "stop".
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    exit 1
}

cannot_run() {
    echo "private-cupsd: $*" >&2
    exit "$kCannotRun"
}

client() {
    env -u PRINTER -u LPDEST CUPS_SERVER="$dir/cups.sock" CUPS_SERVERROOT="$dir/etc" \
        HOME="$dir/home" "$@"
}

write_config() {
    cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
ServerKeychain $dir/etc/ssl
StateDir $dir/run
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/spool/tmp
ServerBin $dir/serverbin
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/run/printcap
User lp
Group lp
FileDevice No
CONF
    cat >"$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
ErrorPolicy stop-printer
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
}

# The folder of programs: Debian's, but with a backend folder of our own that adds testbackend.
# cupsd runs only backends that root owns and nobody else can write; mode 0755 runs them as lp.
write_serverbin() {
    local entry
    for entry in "$kDebianServerBin"/*; do
        [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$dir/serverbin/"
    done
    mkdir -m 0755 "$dir/serverbin/backend"
    for entry in "$kDebianServerBin"/backend/*; do
        ln -s "$entry" "$dir/serverbin/backend/"
    done
    cat >"$dir/serverbin/backend/testbackend" <<BACKEND
#!/bin/sh
# Called with no arguments, a backend names the devices it serves.
if [ \$# -eq 0 ]; then
    echo 'direct testbackend "Unknown" "Private test printer"'
    exit 0
fi
if [ "\$(cat '$dir/backend-fault' 2>/dev/null)" = media-empty ]; then
    echo 'STATE: +media-empty-error' >&2
    exit 1
fi
echo 'STATE: -media-empty-error' >&2
# A raw queue always hands the job over as a spool file, the sixth argument.
cat "\$6" >'$dir/out/.job-'"\$1" && mv '$dir/out/.job-'"\$1" '$dir/out/job-'"\$1"
BACKEND
    chmod 0755 "$dir/serverbin/backend/testbackend"
}

wait_until_running() {
    local tenths
    for ((tenths = 0; tenths < kStartDeadlineTenths; ++tenths)); do
        kill -0 "$pid" 2>/dev/null || fail "cupsd ended at start; see $dir/log/error_log"
        if client lpstat -r 2>/dev/null | grep -q "is running"; then return 0; fi
        sleep 0.1
    done
    fail "cupsd did not answer within $((kStartDeadlineTenths / 10)) s"
}

start() {
    command -v cupsd >/dev/null || [ -x /usr/sbin/cupsd ] || cannot_run "cupsd is not installed"
    command -v lpadmin >/dev/null || [ -x /usr/sbin/lpadmin ] || cannot_run "lpadmin is missing"
    [ -d "$kDebianServerBin/backend" ] || cannot_run "$kDebianServerBin/backend is missing"
    [ "$(id -u)" -eq 0 ] || cannot_run "needs root: cupsd runs the test backend as user lp"
    export PATH="$PATH:/usr/sbin:/sbin"

    mkdir -p "$dir"
    [ -z "$(ls -A "$dir")" ] || fail "$dir is not empty"
    # User lp must reach the backend, the spool and the output folder.
    chmod 0755 "$dir"
    mkdir -p "$dir"/{etc/ssl,run,cache,spool/tmp,log,serverbin,home}
    mkdir -m 0755 "$dir/out"
    chown lp:lp "$dir/out"
    write_config
    write_serverbin

    cupsd -t -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/check" 2>&1 ||
        fail "configuration refused: $(cat "$dir/log/check")"
    # No system bus here: the service must not wait for one or announce itself on the host's.
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus" \
        cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        </dev/null >"$dir/log/stdout" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/cupsd.pid"
    wait_until_running

    # lpadmin warns that raw queues are deprecated; they are what passes bytes unchanged.
    client lpadmin -p P -E -v testbackend:/out -m raw 2>"$dir/log/lpadmin" ||
        fail "lpadmin refused the queue: $(cat "$dir/log/lpadmin")"
    client lpadmin -d P || fail "lpadmin could not make P the default"
    echo "$dir/cups.sock"
}

stop() {
    [ -d "$dir" ] || return 0
    if [ -f "$dir/cupsd.pid" ]; then
        pid=$(cat "$dir/cupsd.pid")
        kill -CONT "$pid" 2>/dev/null || true  # a test may have frozen it
        if kill "$pid" 2>/dev/null; then
            local tenths
            for ((tenths = 0; tenths < kStopDeadlineTenths; ++tenths)); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
        fi
    fi
    rm -rf "$dir"
}

[ $# -eq 2 ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
pid=
dir=$(realpath -m "$2")
# The folder is written into configuration files and a shell script as it is.
[[ "$dir" =~ ^[A-Za-z0-9._/-]+$ ]] || fail "DIR may hold only letters, digits and . _ / -"
case "$1" in
    start) start ;;
    stop) stop ;;
    *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
