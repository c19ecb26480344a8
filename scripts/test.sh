#!/usr/bin/env bash
# Builds Tovanic and runs every test, then again in a tree built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

ensure_packages "${TOVANIC_PACKAGES[@]}" libbenchmark-dev
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOVANIC_BUILD_TESTS=ON -DTOVANIC_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs")

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVANIC_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build-sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp"
(cd build-sanitize && ctest --output-on-failure -j "$jobs")

# The Debian package made from build/: its files, its dependencies, and the
# program in it starting.
bash scripts/package.sh
