#!/usr/bin/env bash
# Start-up of the windows against the floor that a Qt window with Chinese text
# pays: builds tovanic_startup in Release into build-bench/ and runs its three
# modes in turn, the Tovanic window, a window of the same size with one Chinese
# label, and an empty QWidget of that size, each exiting at its first painted
# frame, and tovanic_planner_startup, the year planner, likewise. Prints the
# median wall time of each from the launch to the first frame and to the end,
# the windows' ratios to the floors and the peak memory (maximum resident set)
# of each. Runs under a virtual X server where one can
# be had, the offscreen platform otherwise.
#
#   scripts/bench.sh [RUNS]      runs of each mode; default 30
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-30}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [RUNS]  (a whole number of runs of each mode, not '$runs')" >&2
    exit 2
fi
program=build-bench/bench/tovanic_startup
planner=build-bench/bench/tovanic_planner_startup

# The measuring half, inside the display chosen below.
if [ "${TOVANIC_BENCH_INSIDE:-}" = 1 ]; then
    results=$(mktemp -d)
    trap 'rm -rf "$results"' EXIT
    export XDG_RUNTIME_DIR="$results/runtime" # as a desktop session has one
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    modes=(window label empty planner)
    # The command of a mode: the planner is a program of its own.
    command_of() { if [ "$1" = planner ]; then command=("$planner"); else command=("$program" "$1"); fi; }
    for mode in "${modes[@]}"; do command_of "$mode" && "${command[@]}" >/dev/null; done # warm the file cache
    for ((run = 1; run <= runs; run++)); do
        for mode in "${modes[@]}"; do
            start=$EPOCHREALTIME
            command_of "$mode"
            frame=$(/usr/bin/time -f %M -o "$results/rss" "${command[@]}")
            end=$EPOCHREALTIME
            # Milliseconds from the launch to the first frame, and to the end.
            echo "$start $frame $end" |
                awk '{ printf "%.3f %.3f\n", ($2 / 1e6 - $1) * 1000, ($3 - $1) * 1000 }' >>"$results/$mode.ms"
            cat "$results/rss" >>"$results/$mode.kib"
        done
    done
    median() { # median of column $2 of file $1
        cut -d' ' -f"$2" "$1" | sort -g |
            awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
    }
    peak() { sort -g "$1" | tail -n 1; }
    awk -v runs="$runs" -v platform="$QT_QPA_PLATFORM" \
        -v wf="$(median "$results/window.ms" 1)" -v wa="$(median "$results/window.ms" 2)" \
        -v lf="$(median "$results/label.ms" 1)" -v la="$(median "$results/label.ms" 2)" \
        -v ef="$(median "$results/empty.ms" 1)" -v ea="$(median "$results/empty.ms" 2)" \
        -v wk="$(peak "$results/window.kib")" -v lk="$(peak "$results/label.kib")" \
        -v ek="$(peak "$results/empty.kib")" \
        -v pf="$(median "$results/planner.ms" 1)" -v pa="$(median "$results/planner.ms" 2)" \
        -v pk="$(peak "$results/planner.kib")" 'BEGIN {
        printf "%d runs of each in turn, platform %s; medians, and the peak resident memory\n", runs, platform
        printf "  %-30s %14s %12s %10s\n", "", "to first frame", "whole run", "memory"
        printf "  %-30s %11.1f ms %9.1f ms %6.1f MiB\n", "empty QWidget 1081 x 585", ef, ea, ek / 1024
        printf "  %-30s %11.1f ms %9.1f ms %6.1f MiB\n", "one Chinese label, same size", lf, la, lk / 1024
        printf "  %-30s %11.1f ms %9.1f ms %6.1f MiB\n", "Tovanic window", wf, wa, wk / 1024
        printf "  %-30s %12.2f x %10.2f x %+6.1f MiB\n", "window against one label", wf / lf, wa / la, (wk - lk) / 1024
        printf "  %-30s %12.2f x %10.2f x %+6.1f MiB\n", "window against empty", wf / ef, wa / ea, (wk - ek) / 1024
        printf "  %-30s %11.1f ms %9.1f ms %6.1f MiB\n", "year planner", pf, pa, pk / 1024
        printf "  %-30s %12.2f x %10.2f x %+6.1f MiB\n", "planner against one label", pf / lf, pa / la, (pk - lk) / 1024
        printf "  goal: each window at most 1.5 x the one-label window to the first frame\n"
    }'
    exit 0
fi

. scripts/setup.sh
ensure_packages "${TOVANIC_PACKAGES[@]}" libbenchmark-dev xvfb xauth time
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVANIC_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target tovanic_startup tovanic_planner_startup

export TOVANIC_BENCH_INSIDE=1
if command -v xvfb-run >/dev/null; then
    QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$runs"
else
    QT_QPA_PLATFORM=offscreen exec "$0" "$runs"
fi
