#!/bin/sh
# Renders the main window into docs/window.png, after running an annual plan
# for 100000 yuan over 12 months with no bonus paid yet.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-window -G Ninja -DTOVANIC_BUILD_TESTS=ON >/dev/null
cmake --build build-window --target tovanic_screenshot
QT_QPA_PLATFORM=offscreen ./build-window/tests/window/tovanic_screenshot docs/window.png \
    100000 12 0
echo "wrote docs/window.png"
