#!/usr/bin/env bash
# Builds the Debian package in build/ (cpack -G DEB) and checks it: the files
# it installs, the packages it depends on, its desktop entry and AppStream
# metainfo (appstreamcli), Debian's checks (lintian), that apt would install
# it, and that the program unpacked from it starts. Nothing is installed on
# this machine.
#
#   scripts/package.sh [BUILD_DIR]      default build
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages "${TOVANIC_PACKAGES[@]}" dpkg-dev file desktop-file-utils xvfb xauth \
    lintian appstream

build=${1:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Everything: the manual pages and the documents are built with the programs.
cmake --build "$build"
rm -f "$build"/tovanic_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/tovanic_*_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "package: expected one tovanic_<version>_<arch>.deb in $build/" >&2
    exit 1
fi
deb=${debs[0]}
failed=0
fail() {
    echo "package: $*" >&2
    failed=1
}

# The files: the program, its desktop entry, metainfo and manual page, its
# icon in every size, and the documents of every Debian package.
id=org.tovanic.tovanic
expected="./usr/bin/tovanic
./usr/share/applications/$id.desktop
./usr/share/metainfo/$id.metainfo.xml
./usr/share/man/man1/tovanic.1.gz
./usr/share/doc/tovanic/changelog.Debian.gz
./usr/share/doc/tovanic/copyright
./usr/share/lintian/overrides/tovanic"
# The icon sizes, as the build lists them.
icon_sizes=$(sed -n 's/^set(TOVANIC_ICON_SIZES \(.*\))$/\1/p' CMakeLists.txt)
[ -n "$icon_sizes" ] || fail "no TOVANIC_ICON_SIZES in CMakeLists.txt"
for size in $icon_sizes; do
    expected+="
./usr/share/icons/hicolor/${size}x${size}/apps/tovanic.png"
done
# The payroll planner beside the window.
expected+="
./usr/bin/tovanic-plan
./usr/share/man/man1/tovanic-plan.1.gz"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
if [ "$files" != "$(sort <<<"$expected")" ]; then
    fail "files differ from the expected ones:"
    diff <(sort <<<"$expected") <(echo "$files") >&2 || true
fi

# What a fresh machine needs for the window to open: the Qt libraries, the X11
# platform plugin (in whichever package has it), the Chinese fonts and Qt's
# own Chinese texts.
depends=$(dpkg-deb -f "$deb" Depends)
xcb_plugin=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' | head -n 1 | cut -d: -f1)
for package in libqt6core6 libqt6gui6 libqt6widgets6 "$xcb_plugin" \
    fonts-arphic-uming fonts-arphic-ukai fonts-wqy-zenhei qt6-translations-l10n; do
    grep -E -q "(^|, )$package( \(|,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
entry="$unpacked/usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
for line in Exec=tovanic Icon=tovanic Terminal=false 'Categories=Office;Finance;'; do
    grep -q -x -F "$line" "$entry" || fail "the desktop entry lacks $line"
done

# The metainfo, alone and with the desktop entry it names, as software
# centres read them: anything reported (errors, warnings, infos) fails, and
# pedantic remarks are shown.
appstream_check() { # WHAT COMMAND...
    local what=$1 report
    shift
    if ! report=$("$@" 2>&1) || grep -q -E '^ *[EWI]: ' <<<"$report"; then
        echo "$report" >&2
        fail "appstreamcli $what reports problems"
    else
        grep -E '^ *P: ' <<<"$report" || true
    fi
}
appstream_check validate appstreamcli validate --no-net --pedantic "$unpacked/usr/share/metainfo/$id.metainfo.xml"
appstream_check validate-tree appstreamcli validate-tree --no-net --pedantic "$unpacked"

# Debian's checks, pedantic ones included: an error or a warning fails, other
# tags are shown.
lintian_status=0
report=$(lintian --pedantic --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
report=$(grep -v -x 'running with root privileges is not recommended!' <<<"$report" || true)
[ -z "$report" ] || echo "$report"
if [ $lintian_status -ne 0 ] || grep -q -E '^[EW]: ' <<<"$report"; then
    fail "lintian reports errors or warnings"
fi

# apt would find every dependency (a simulation: it installs nothing).
if ! simulation=$(apt-get install -s "./$deb" 2>&1); then
    echo "$simulation" >&2
    fail "apt-get cannot install the package"
fi

# The program from the package starts on an X display, as from the desktop
# menu, and keeps running until it is stopped.
if ldd "$unpacked/usr/bin/tovanic" | grep -q 'not found'; then
    fail "libraries of the program are missing: $(ldd "$unpacked/usr/bin/tovanic" | grep 'not found')"
fi
# Its options answer without any display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    timeout 10 "$unpacked/usr/bin/tovanic" --version 2>&1) || true
[ "$version" = "tovanic 1.0" ] || fail "tovanic --version without a display printed: $version"
status=0
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    timeout 3 "$unpacked/usr/bin/tovanic" 2>"$unpacked/stderr" || status=$?
if [ $status -ne 124 ]; then
    cat "$unpacked/stderr" >&2
    fail "the program from the package ended by itself (status $status) instead of running"
fi

[ $failed -eq 0 ] || exit 1
echo "package: $deb"
echo "  Depends: $depends"
