#!/usr/bin/env bash
# A window on a real X server with a window manager and panels: starts Xvfb,
# openbox and tools/strut_panel (docks that reserve the top and the bottom of
# the screen, as a desktop's panels do), then the program given, waits for its
# window and checks that the window's frame, as openbox drew it, lies inside
# the work area that the panels leave. Ends everything it started, and gives
# up after a time limit rather than hang.
#
#   scripts/x_smoke.sh [--screen WxH] [--struts TOP,BOTTOM] [--scale FACTOR]
#                      [--margins TOP,BOTTOM] [--panel PATH] PROGRAM [ARGUMENT...]
#
# Defaults: a 1024x600 screen, panels of 32 and 40 pixels, no scale factor,
# none of openbox's own margins (which it also keeps windows out of), the
# panel of build/. Needs xvfb, openbox and x11-utils (scripts/setup.sh).
set -euo pipefail

screen=1024x600
struts=32,40
scale=
margins=0,0
panel=build/tools/strut_panel/tovanic_strut_panel
while [ $# -gt 0 ]; do
    case $1 in
    --screen) screen=$2 && shift 2 ;;
    --struts) struts=$2 && shift 2 ;;
    --scale) scale=$2 && shift 2 ;;
    --margins) margins=$2 && shift 2 ;;
    --panel) panel=$2 && shift 2 ;;
    *) break ;;
    esac
done
if [ $# -eq 0 ] || ! [[ $screen =~ ^[0-9]+x[0-9]+$ && $struts =~ ^[0-9]+,[0-9]+$ &&
    $margins =~ ^[0-9]+,[0-9]+$ ]]; then
    sed -n '9,10s/^#  //p' "$0" | sed '1s/^ */usage: /' >&2
    exit 2
fi
top=${struts%,*}
bottom=${struts#*,}
what="$* on ${screen}, panels ${top} and ${bottom}${scale:+, scale $scale}"
[ "$margins" = 0,0 ] || what+=", openbox margins ${margins/,/ and }"

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM # and so through cleanup

fail() {
    echo "x smoke: $what: $*" >&2
    exit 1
}

# until TENTHS COMMAND...: runs the command every tenth of a second until it
# succeeds, for at most TENTHS tenths.
until_true() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

x() { timeout 5 "$@" 2>/dev/null; }

# The server, on a display number of its own choosing.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
until_true 100 test -s "$work/display" || fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# The window manager, with a home of its own for what it writes, and its own
# configuration but for the margins.
sed "/<margins>/,/<\/margins>/{s|<top>[0-9]*</top>|<top>${margins%,*}</top>|
    s|<bottom>[0-9]*</bottom>|<bottom>${margins#*,}</bottom>|}" /etc/xdg/openbox/rc.xml >"$work/rc.xml"
HOME=$work openbox --sm-disable --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_running() { x xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
until_true 100 wm_running || fail "openbox did not start: $(tail -n 3 "$work/openbox.log")"

# The panels, and the work area once openbox has taken them out of it:
# "left top width height".
"$panel" "$top" "$bottom" >"$work/panel.log" 2>&1 &
pids+=($!)
work_area() { x xprop -root _NET_WORKAREA | sed -n 's/.* = //p' | tr -d , | cut -d' ' -f1-4; }
height=${screen#*x}
area_left_by_panels() {
    local numbers
    read -r -a numbers <<<"$(work_area)"
    [ "${#numbers[@]}" -eq 4 ] && [ "${numbers[1]}" -ge "$top" ] &&
        [ "${numbers[3]}" -le $((height - top - bottom)) ]
}
until_true 100 area_left_by_panels || fail "the panels left the work area $(work_area)"

# The program, and its window: the client whose _NET_WM_PID is its process.
# (exec: the process started is the program's own, whose id its window names.)
# Settings of its own: it starts as it would the first time, and what it
# remembers on closing stays out of the user's.
(
    [ -z "$scale" ] || export QT_SCALE_FACTOR=$scale
    exec env QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" "$@"
) >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
window_of_program() {
    local id
    for id in $(x xprop -root _NET_CLIENT_LIST | sed -n 's/.*# //p' | tr -d ,); do
        if [ "$(x xprop -id "$id" _NET_WM_PID | sed -n 's/.* = //p')" = "$program" ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
found_window() {
    kill -0 "$program" 2>/dev/null || fail "the program ended before its window came up: $(tail -n 3 "$work/program.log")"
    window=$(window_of_program)
}
until_true 150 found_window ||
    fail "no window came up: $(tail -n 3 "$work/program.log")"

# The frame, "left top width height": the client's place and size on the
# screen grown by the extents of openbox's frame (left, right, top, bottom).
frame() {
    local info extents
    info=$(x xwininfo -id "$window") || return 1
    grep -q 'Map State: IsViewable' <<<"$info" || return 1
    read -r -a extents <<<"$(x xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)"
    [ "${#extents[@]}" -eq 4 ] || return 1
    awk -v l="${extents[0]}" -v r="${extents[1]}" -v t="${extents[2]}" -v b="${extents[3]}" '
        /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
        END { print x - l, y - t, w + l + r, h + t + b }' <<<"$info"
}
inside() { # FRAME AREA, each "left top width height"
    awk -v f="$1" -v a="$2" 'BEGIN {
        split(f, F, " "); split(a, A, " ")
        exit !(F[1] >= A[1] && F[2] >= A[2] && F[1] + F[3] <= A[1] + A[3] && F[2] + F[4] <= A[2] + A[4])
    }'
}
# Settled: the same frame for a second (ten times running), for a program
# may correct its window once it knows the frame, and a slow one (as under
# the sanitizers) takes a while to.
last=''
same=0
settled() {
    local now
    now=$(frame) || return 1
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$now
    [ $same -ge 10 ]
}
until_true 200 settled || fail "the window did not settle (frame $last)"
area=$(work_area)
inside "$last" "$area" || fail "the frame $last lies outside the work area $area"
echo "x smoke: $what: frame $last inside the work area $area"
