#!/usr/bin/env bash
# Speed and memory of tovanic-plan on workbooks: builds it in Release into
# build-bench-plan/, generates a payroll of ROWS rows (a name, the pay, the
# months left and the bonuses already paid), and times, in turn:
#   CSV in, workbook out (the rows and their ten plan columns written);
#   that workbook in, CSV out (fourteen columns read, the earlier plan's ten
#   replaced by a new one, --replace-plan);
#   that workbook in, workbook out (the same).
# Prints the median wall time of each over RUNS runs and its peak memory
# (maximum resident set), on the CPUs of the list CPUS (taskset -c) when one
# is given. Not run by the tests.
#
#   scripts/bench_plan_workbook.sh [ROWS [RUNS [CPUS]]]    default 100000 rows, 5 runs
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-100000}
runs=${2:-5}
cpus=${3:-}
for number in "$rows" "$runs"; do
    if ! [[ $number =~ ^[1-9][0-9]*$ ]]; then
        echo "usage: $0 [ROWS [RUNS [CPUS]]]  (whole numbers, not '$number')" >&2
        exit 2
    fi
done

. scripts/setup.sh
ensure_packages "${TOVANIC_PACKAGES[@]}" time
cmake -S . -B build-bench-plan -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVANIC_BUILD_TESTS=OFF \
    -DTOVANIC_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-bench-plan --target tovanic-plan >/dev/null
program=build-bench-plan/src/payroll/cli/tovanic-plan
on=()
if [ -n "$cpus" ]; then
    ensure_packages util-linux
    on=(taskset -c "$cpus")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v rows="$rows" 'BEGIN {
    srand(2011)
    print "姓名,待发薪金,剩余月份数,已发一次性奖金总和"
    for (i = 1; i <= rows; i++) {
        pay = int(10 ^ (rand() * 6) * 100) / 100
        paid = rand() < 0.25 ? int(rand() * 120000000) / 100 : 0
        printf "职员 %07d,%.2f,%d,%.2f\n", i, pay, 1 + int(rand() * 12), paid
    }
}' >"$work/payroll.csv"
"$program" --quiet -o "$work/payroll.xlsx" "$work/payroll.csv"

. scripts/timing.sh

printf "%d rows: CSV %.1f MiB, workbook %.1f MiB; median of %d runs, peak resident memory%s\n" \
    "$rows" "$(stat -c %s "$work/payroll.csv" | awk '{ print $1 / 1048576 }')" \
    "$(stat -c %s "$work/payroll.xlsx" | awk '{ print $1 / 1048576 }')" "$runs" \
    "${cpus:+; CPUs $cpus}"
time_runs "CSV in, workbook out" "${on[@]}" "$program" --quiet -o "$work/out.xlsx" \
    "$work/payroll.csv"
time_runs "workbook in, CSV out" "${on[@]}" "$program" --quiet --replace-plan -o "$work/out.csv" \
    "$work/payroll.xlsx"
time_runs "workbook in, workbook out" "${on[@]}" "$program" --quiet --replace-plan \
    -o "$work/out2.xlsx" "$work/payroll.xlsx"
time_runs "CSV in, CSV out (for scale)" "${on[@]}" "$program" --quiet -o "$work/out2.csv" \
    "$work/payroll.csv"
