#!/usr/bin/env bash
# Builds Tovanic into build/ and starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Tovanic needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
    exit 2
fi

ensure_packages "${TOVANIC_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tovanic
exec build/src/tovanic
