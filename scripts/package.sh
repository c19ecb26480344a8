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
ensure_packages "${TOVANIC_PACKAGES[@]}" dpkg-dev file desktop-file-utils xvfb xauth x11-utils \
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

# The version of the project, from project() in CMakeLists.txt as the build
# tree took it: the package, its changelog, the metainfo's newest release, the
# manual pages and both programs' --version all give this one.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

# The files: the program, its desktop entry, metainfo and manual page, its
# icon in every size, and the documents of every Debian package.
id=org.tovanic.tovanic
expected="./usr/bin/tovanic
./usr/share/applications/$id.desktop
./usr/share/applications/$id.planner.desktop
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
# own Chinese texts; and for tovanic-plan to read an .xls, libfreexl.
depends=$(dpkg-deb -f "$deb" Depends)
# (sed, not head, reads its input to the end: under pipefail a writer cut off
# by head's exit would fail the script.)
xcb_plugin=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' | sed -n 1p | cut -d: -f1)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6 "$xcb_plugin" \
    fonts-arphic-uming fonts-arphic-ukai fonts-wqy-zenhei qt6-translations-l10n libfreexl1; do
    grep -E -q "(^|, )$package( \(|,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# And what a Wayland desktop wants for a window of its own.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -E -q "(^|, )qt6-wayland( \(|,|$)" <<<"$recommends" ||
    fail "Recommends lacks qt6-wayland: $recommends"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

# One version everywhere: the package's is the project's with a revision, and
# its changelog's newest entry and the metainfo's newest release (releases
# come newest first) are those of this package.
package_version=$(dpkg-deb -f "$deb" Version)
[[ ${package_version%-*} == "$version" && ${package_version##*-} =~ ^[0-9]+$ ]] ||
    fail "the package's version $package_version is not version $version with a revision"
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$changelog_version" = "$package_version" ] ||
    fail "packaging/changelog's newest entry is $changelog_version, the package $package_version"
release=$(sed -n 's/^ *<release version="\([^"]*\)".*/\1/p' \
    "$unpacked/usr/share/metainfo/$id.metainfo.xml" | sed -n 1p)
[ "$release" = "$version" ] ||
    fail "the metainfo's newest release is '$release', the project version $version"
for page in tovanic tovanic-plan; do
    title=$(gzip -dc "$unpacked/usr/share/man/man1/$page.1.gz" | sed -n 1p)
    [[ $title == ".TH "*" \"Tovanic $version\" "* ]] ||
        fail "the manual page $page.1 is not of version $version: $title"
done
plan_version=$(timeout 10 "$unpacked/usr/bin/tovanic-plan" --version 2>&1) || true
[ "$plan_version" = "tovanic-plan $version" ] ||
    fail "tovanic-plan --version printed: $plan_version"
entry="$unpacked/usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
for line in Exec=tovanic Icon=tovanic Terminal=false 'Categories=Office;Finance;'; do
    grep -q -x -F "$line" "$entry" || fail "the desktop entry lacks $line"
done
planner_entry="$unpacked/usr/share/applications/$id.planner.desktop"
desktop-file-validate "$planner_entry" || fail "the year planner's desktop entry is not valid"
for line in 'Exec=tovanic --planner' Icon=tovanic Terminal=false 'Categories=Office;Finance;'; do
    grep -q -x -F "$line" "$planner_entry" || fail "the year planner's desktop entry lacks $line"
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
window_version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    timeout 10 "$unpacked/usr/bin/tovanic" --version 2>&1) || true
[ "$window_version" = "tovanic $version" ] ||
    fail "tovanic --version without a display printed: $window_version"
status=0
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    timeout 3 "$unpacked/usr/bin/tovanic" 2>"$unpacked/stderr" || status=$?
if [ $status -ne 124 ]; then
    cat "$unpacked/stderr" >&2
    fail "the program from the package ended by itself (status $status) instead of running"
fi

# Its window has the X11 class that the desktop entry names as StartupWMClass,
# by which the desktop finds the entry's icon and name for it.
# Prints the WM_CLASS of the window titled $0 of the program and arguments
# given after it.
wm_class_of_window='
    "$@" &
    pid=$! id=""
    for i in $(seq 100); do
        id=$(xwininfo -root -tree 2>/dev/null | awk -v title="\"$0\"" "index(\$0, title) { print \$1; exit }")
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -z "$id" ] || xprop -id "$id" WM_CLASS
    kill "$pid"'
wm_class=$(grep -x 'StartupWMClass=.*' "$entry" | cut -d= -f2-)
[ -n "$wm_class" ] || fail "the desktop entry lacks StartupWMClass"
window_class=$(QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    timeout 20 bash -c "$wm_class_of_window" Tovanic "$unpacked/usr/bin/tovanic" 2>/dev/null) || true
[[ $window_class == *", \"$wm_class\"" ]] ||
    fail "the window's class is not the entry's $wm_class: $window_class"
planner_class=$(grep -x 'StartupWMClass=.*' "$planner_entry" | cut -d= -f2-)
window_class=$(QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    timeout 20 bash -c "$wm_class_of_window" 年度个税规划 "$unpacked/usr/bin/tovanic" --planner \
    2>/dev/null) || true
[[ -n $planner_class && $window_class == *", \"$planner_class\"" ]] ||
    fail "the year planner's class is not its entry's $planner_class: $window_class"

[ $failed -eq 0 ] || exit 1
echo "package: $deb"
echo "  Depends: $depends"
echo "  Recommends: $recommends"
