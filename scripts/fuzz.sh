#!/usr/bin/env bash
# Builds the five libFuzzer targets of fuzz/ with clang into build-fuzz/ and
# runs each for a bounded time: the reading and writing rules, the commands
# on arbitrary field texts, then the payroll's CSV, workbook and .xls readers
# and the number formats of a workbook's cells.
#
#   scripts/fuzz.sh [SECONDS]      seconds per fuzzer; default $FUZZ_SECONDS or 60
#
# Exits non-zero when a fuzzer finds a crash, a hang or a wrong text; the
# input that shows it is kept in build-fuzz/artifacts/<fuzzer>/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

seconds=${1:-${FUZZ_SECONDS:-60}}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [SECONDS]  (a whole number of seconds per fuzzer, not '$seconds')" >&2
    exit 2
fi

ensure_packages clang libclang-rt-14-dev cmake ninja-build pkg-config libzip-dev libexpat1-dev zlib1g-dev \
    libxlsxwriter-dev libfreexl-dev

build="build-fuzz"
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

status=0
for name in amount_text commands csv_reader workbook_reader xls_reader number_format; do
    corpus="$build/corpus/$name"     # grows from run to run, outside git
    artifacts="$build/artifacts/$name"
    log="$build/fuzz_$name.log"
    mkdir -p "$corpus" "$artifacts"
    max_len=4096
    [ "$name" = workbook_reader ] && max_len=16384 # a zip archive of a few small parts
    [ "$name" = xls_reader ] && max_len=16384      # a compound file of a few sectors
    timeout=10
    # libfreexl may work a minute on a damaged workbook before it is stopped.
    [ "$name" = xls_reader ] && timeout=75
    options=(-max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout"
        -artifact_prefix="$artifacts/")
    [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")

    echo "fuzz_$name: $seconds s"
    if "$build/fuzz_$name" "${options[@]}" "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
        grep -E '^Done [0-9]+ runs' "$log" || true
    else
        status=1
        grep -v -E '^#[0-9]+[[:space:]]' "$log" | tail -n 100 # the report, without progress
        echo "fuzz_$name FAILED: full log in $log, inputs in $artifacts/:" >&2
        ls -1 "$artifacts" >&2
    fi
done
exit $status
