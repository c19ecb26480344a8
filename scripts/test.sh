#!/usr/bin/env bash
# Builds Tovanic and runs every test, starts the window on a real X server
# with a window manager and panels (scripts/x_smoke.sh), then runs the tests
# again in a tree built with AddressSanitizer and UndefinedBehaviorSanitizer,
# then the code that runs
# threads (the core and tovanic-plan, without the window) in a tree built with
# ThreadSanitizer; builds and installs tovanic-plan without Qt, and checks the
# Debian package. Prints how long each phase
# took and the slowest tests of each tree.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

phases=()
# phase NAME COMMAND...: runs the command and notes how long it took.
phase() {
    local name=$1
    shift
    local start=${EPOCHREALTIME/./} # microseconds
    echo "== $name"
    "$@"
    local tenths=$(((${EPOCHREALTIME/./} - start) / 100000))
    phases+=("$(printf '%-34s %5d.%d s' "$name" $((tenths / 10)) $((tenths % 10)))")
}

# configure_and_build DIR CMAKE-OPTION...
configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
}

# run_tests DIR [LAUNCHER...]: every test of the tree, run by ctest (under
# the launcher, if one is given), then its slowest five.
run_tests() {
    local dir=$1
    shift
    (cd "$dir" && "$@" ctest --output-on-failure -j "$jobs" --output-junit ctest.xml)
    python3 scripts/slowest_tests.py "$dir" "$dir/ctest.xml"
}

phase "install what is missing" ensure_packages "${TOVANIC_PACKAGES[@]}" \
    "${TOVANIC_X_SMOKE_PACKAGES[@]}" libbenchmark-dev python3

phase "configure and build" configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOVANIC_BUILD_TESTS=ON -DTOVANIC_BUILD_BENCHMARKS=ON
phase "tests" run_tests build

# The windows on a real X server, with openbox and panels at the top and the
# bottom: the frame inside the work area at 1024 x 600, at a scale of 1.5 on
# 1366 x 768, and within openbox's own margins on 800 x 600; the year planner
# at 1024 x 600 with panels.
x_smoke() {
    timeout 60 scripts/x_smoke.sh build/src/tovanic
    timeout 60 scripts/x_smoke.sh --screen 1366x768 --scale 1.5 build/src/tovanic
    timeout 60 scripts/x_smoke.sh --screen 800x600 --struts 0,0 --margins 24,30 build/src/tovanic
    timeout 60 scripts/x_smoke.sh build/src/tovanic --rules 2019
}
phase "X smoke: the windows with openbox and panels" x_smoke

phase "ASan/UBSan: configure and build" configure_and_build build-sanitize \
    -DCMAKE_BUILD_TYPE=Debug -DTOVANIC_SANITIZE=address -DTOVANIC_BUILD_BENCHMARKS=OFF
phase "ASan/UBSan: tests" run_tests build-sanitize

# ThreadSanitizer maps its shadow memory at fixed addresses, which a
# randomised address space can collide with on some kernels: the tests run
# with randomisation off.
phase "TSan: configure and build" configure_and_build build-tsan \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVANIC_SANITIZE=thread -DTOVANIC_WINDOW=OFF \
    -DTOVANIC_BUILD_TESTS=ON -DTOVANIC_BUILD_BENCHMARKS=OFF
phase "TSan: tests" run_tests build-tsan setarch "$(uname -m)" -R

# On a server without Qt: the core and tovanic-plan alone configure, build and
# install, with the tests left at their default and so left out with a notice,
# and the installed program answers.
install_without_qt() {
    # -U gives the tests their default again in a tree once configured with
    # them off.
    local notices status=0
    notices=$(cmake -S . -B build-noqt -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVANIC_WINDOW=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -UTOVANIC_BUILD_TESTS -DTOVANIC_BUILD_BENCHMARKS=OFF \
        2>&1 >/dev/null) || status=$?
    printf '%s\n' "$notices"
    [ $status -eq 0 ] || return $status
    if ! grep -q 'the tests are not built' <<<"$notices"; then
        echo "without Qt: no notice that the tests are left out" >&2
        return 1
    fi
    cmake --build build-noqt
    rm -rf build-noqt/root
    DESTDIR="$PWD/build-noqt/root" cmake --install build-noqt >/dev/null
    build-noqt/root/usr/local/bin/tovanic-plan --version
}
phase "without Qt: build and install" install_without_qt

# The Debian package made from build/: its files, its dependencies, and the
# program in it starting.
phase "package check" bash scripts/package.sh

echo "== how long each phase took"
printf '  %s\n' "${phases[@]}"
