#!/usr/bin/env bash
# Renders the main window into docs/window.png, after running an annual plan
# for 100000 yuan over 12 months with no bonus paid yet. Uses a virtual X
# server where one can be had, the offscreen platform otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages "${TOVANIC_PACKAGES[@]}" xvfb xauth
cmake -S . -B build-window -G Ninja -DTOVANIC_BUILD_TESTS=ON >/dev/null
cmake --build build-window --target tovanic_screenshot
render=(./build-window/tools/screenshot/tovanic_screenshot docs/window.png 100000 12 0)
if command -v xvfb-run >/dev/null; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" "${render[@]}"
else
    QT_QPA_PLATFORM=offscreen "${render[@]}"
fi
echo "wrote docs/window.png"
