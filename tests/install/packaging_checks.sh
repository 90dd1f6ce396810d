#!/usr/bin/env bash
# One install or package check of the test suite (tests/install/CMakeLists.txt runs each as a
# CTest test):
#
#   packaging_checks.sh CHECK BUILD_DIR SCRATCH_DIR
#
# "install" and "package" make the installed tree and the Debian package in SCRATCH_DIR; the
# other checks read what they made. ZELK_APP_ID, ZELK_VERSION and ZELK_WINDOW_MODULE (the window
# host's module, under the prefix) come from the build.
set -euo pipefail

check=$1
build=$2
scratch=$3
root="$scratch/root"
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
package_dir="$scratch/package"
app_id=${ZELK_APP_ID:?}
version=${ZELK_VERSION:?}
window_module=${ZELK_WINDOW_MODULE:?}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every file the install puts in place, and nothing else: the sample magazine's files as the
# source holds them, and its archive.
expected_files() {
    cat <<EOF
usr/bin/zelkview
usr/$window_module
usr/share/applications/$app_id.desktop
usr/share/doc/zelkview/README.md
usr/share/doc/zelkview/changelog.gz
usr/share/doc/zelkview/copyright
usr/share/doc/zelkview/examples/ZELK.ZIP
usr/share/doc/zelkview/licences/libansilove-BSD-2-Clause.txt
EOF
    for file in "$source"/examples/magazine/*; do
        echo "usr/share/doc/zelkview/examples/magazine/${file##*/}"
    done
    for size in 16 24 32 48 64 128 256; do
        echo "usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    done
    cat <<EOF
usr/share/man/man1/zelkview.1.gz
usr/share/metainfo/$app_id.metainfo.xml
EOF
}

the_package() {
    local debs=("$package_dir"/*.deb)
    if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
        fail "expected one package in $package_dir"
    fi
    echo "${debs[0]}"
}

case "$check" in
    install)
        rm -rf "$root"
        cmake --install "$build" --prefix "$root/usr" >/dev/null
        actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
        expected=$(expected_files | LC_ALL=C sort)
        diff <(echo "$expected") <(echo "$actual") ||
            fail "the installed files differ from the list (< expected, > installed)"
        gzip -t "$root/usr/share/man/man1/zelkview.1.gz" || fail "the manual page is not gzipped"
        # The installed program finds its window module from its own place.
        [ "$(stat -c %a "$root/usr/$window_module")" = 644 ] ||
            fail "the window module is not mode 644"
        ;;
    desktop_entry)
        # desktop-file-validate exits 0 even when it reports an error: any output fails.
        output=$(desktop-file-validate "$root/usr/share/applications/$app_id.desktop" 2>&1)
        [ -z "$output" ] || fail "desktop-file-validate: $output"
        ;;
    metainfo)
        appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"
        ;;
    manual_page)
        # scdoc opens every section and list item with a paragraph macro that mandoc drops as
        # empty while groff needs it for the spacing; those notes are the only ones allowed.
        output=$(mandoc -T lint -W warning "$root/usr/share/man/man1/zelkview.1.gz" 2>&1 |
            grep -v 'WARNING: skipping paragraph macro: PP \(empty\|after SH\)$' || true)
        [ -z "$output" ] || fail "mandoc: $output"
        ;;
    package)
        rm -rf "$package_dir"
        cpack --config "$build/CPackConfig.cmake" -B "$package_dir" >"$scratch/cpack.log" 2>&1 ||
            fail "cpack: $(cat "$scratch/cpack.log")"
        deb=$(the_package)
        # The package names in Depends, one a line, without their versions.
        depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | awk '{print $1}')
        for library in libc6 libsdl2-2.0-0 libx11-6 libwayland-client0; do
            grep -qx "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
        done
        [ "$(dpkg-deb -f "$deb" Recommends)" = libcups2 ] || fail "libcups2 is not recommended"
        ;;
    lintian)
        deb=$(the_package)
        # Lintian warns on stderr when run as root, as CI does; only its tags count.
        tags=$(lintian --fail-on none "$deb" 2>/dev/null || fail "lintian did not run")
        echo "$tags"
        ! grep -q '^[EW]: ' <<<"$tags" || fail "lintian reports errors or warnings"
        ;;
    unpacked_version)
        deb=$(the_package)
        unpacked="$scratch/unpacked"
        rm -rf "$unpacked"
        dpkg-deb -x "$deb" "$unpacked"
        # Bounded, since a program that does not know the option would open its window.
        output=$(timeout 10 "$unpacked/usr/bin/zelkview" --version) ||
            fail "zelkview --version failed"
        [[ "$output" == *"$version"* ]] || fail "zelkview --version printed: $output"
        # --help ends with the sample's folder, found beside the program wherever it is; the
        # archive there is a whole magazine.
        sample=$(timeout 10 "$unpacked/usr/bin/zelkview" --help | tail -n 1)
        [ "$sample" = "$unpacked/usr/share/doc/zelkview/examples/" ] ||
            fail "zelkview --help names the sample as: $sample"
        [ -f "$sample/magazine/VIEW.DAT" ] || fail "no sample magazine in $sample"
        rm -rf "$scratch/site"
        timeout 60 "$unpacked/usr/bin/zelkview" --export "$scratch/site" "$sample/ZELK.ZIP" \
            >/dev/null || fail "the sample archive does not export"
        # The unpacked program finds its window module from its own place, when a window opens
        # on a private X server.
        rm -f "$scratch/display_fd"
        mkfifo "$scratch/display_fd"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display_fd" \
            >/dev/null 2>&1 &
        xvfb=$!
        trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$scratch/display_fd"' EXIT
        read -r display <"$scratch/display_fd" || fail "Xvfb did not start"
        DISPLAY=":$display" "$unpacked/usr/bin/zelkview" 2>"$scratch/window.log" &
        viewer=$!
        module="$unpacked/usr/$window_module"
        for _ in $(seq 100); do
            grep -qF "$module" "/proc/$viewer/maps" 2>/dev/null && break
            sleep 0.05
        done
        found=$(grep -cF "$module" "/proc/$viewer/maps" 2>/dev/null || true)
        kill "$viewer" 2>/dev/null || true
        wait "$viewer" 2>/dev/null || true
        [ "${found:-0}" -gt 0 ] || fail "the window did not load $module: $(cat "$scratch/window.log")"
        ;;
    *)
        fail "unknown check $check"
        ;;
esac
