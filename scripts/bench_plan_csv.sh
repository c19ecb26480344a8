#!/usr/bin/env bash
# Speed and memory of tovanic-plan on a large payroll: builds it in Release
# into build-bench-plan/, generates a file of ROWS rows (a name, the pay, the
# months left and the bonuses already paid) and times, in turn, tovanic-plan in
# cents mode, in exact mode and the awk line
#     awk -F, '{ print $0 "," $2 * 2 }'
# that reads and writes the same file with one sum a row. Then a file of ROWS
# rows with the columns of 2019 as well (wages paid, withheld, the monthly
# deductions), planned with --rules 2019, and it and the awk line on one CPU
# (taskset -c 0). Prints the median wall time of each over RUNS runs and its
# peak memory (maximum resident set). Output goes to /dev/null for all. Not run
# by the tests.
#
#   scripts/bench_plan_csv.sh [ROWS [RUNS]]    default 1000000 rows, 5 runs
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-1000000}
runs=${2:-5}
for number in "$rows" "$runs"; do
    if ! [[ $number =~ ^[1-9][0-9]*$ ]]; then
        echo "usage: $0 [ROWS [RUNS]]  (whole numbers, not '$number')" >&2
        exit 2
    fi
done

. scripts/setup.sh
ensure_packages "${TOVANIC_PACKAGES[@]}" time
cmake -S . -B build-bench-plan -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVANIC_BUILD_TESTS=OFF \
    -DTOVANIC_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-bench-plan --target tovanic-plan >/dev/null
program=build-bench-plan/src/payroll/tovanic-plan

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input=$work/payroll.csv

# Pays from 0 to about 10^6 yuan in cents, every month count, and bonuses
# already paid in every bracket for a quarter of the rows.
awk -v rows="$rows" 'BEGIN {
    srand(2011)
    print "name,pay,months,paid_bonus"
    for (i = 1; i <= rows; i++) {
        pay = int(10 ^ (rand() * 6) * 100) / 100
        paid = rand() < 0.25 ? int(rand() * 120000000) / 100 : 0
        printf "staff %07d,%.2f,%d,%.2f\n", i, pay, 1 + int(rand() * 12), paid
    }
}' >"$input"
cat "$input" >/dev/null # into the file cache

. scripts/timing.sh

printf "%d rows, %.1f MiB; median of %d runs, peak resident memory\n" "$rows" \
    "$(stat -c %s "$input" | awk '{ print $1 / 1048576 }')" "$runs"
time_runs "tovanic-plan (cents)" "$program" --quiet "$input"
time_runs "  the same, one CPU" taskset -c 0 "$program" --quiet "$input"
time_runs "tovanic-plan --exact" "$program" --quiet --exact "$input"
time_runs "awk ($(basename "$(readlink -f "$(command -v awk)")"))" awk -F, '{ print $0 "," $2 * 2 }' "$input"
time_runs "awk, one CPU" taskset -c 0 awk -F, '{ print $0 "," $2 * 2 }' "$input"
echo "  goal: cents mode no slower than awk, under 20 MiB"

# The rules of 2019: as above, and for the months already worked the wages
# paid, about 10 % of them withheld, and monthly deductions up to 5000.
input2019=$work/payroll2019.csv
awk -v rows="$rows" 'BEGIN {
    srand(2019)
    print "name,pay,months,paid_bonus,wages_paid,withheld,special,additional"
    for (i = 1; i <= rows; i++) {
        months = 1 + int(rand() * 12)
        pay = int(10 ^ (rand() * 6) * 100) / 100
        paid = rand() < 0.25 ? int(rand() * 12000000) / 100 : 0
        wages = pay / months * (12 - months)
        printf "staff %07d,%.2f,%d,%.2f,%.2f,%.2f,%.2f,%.2f\n", i, pay, months, paid, wages,
            wages * rand() * 0.1, rand() * 4000, rand() < 0.5 ? int(rand() * 5) * 1000 : 0
    }
}' >"$input2019"
cat "$input2019" >/dev/null
printf "%d rows of 2019, %.1f MiB\n" "$rows" "$(stat -c %s "$input2019" | awk '{ print $1 / 1048576 }')"
time_runs "tovanic-plan --rules 2019" "$program" --quiet --rules 2019 "$input2019"
time_runs "  the same, one CPU" taskset -c 0 "$program" --quiet --rules 2019 "$input2019"
time_runs "awk, one CPU" taskset -c 0 awk -F, '{ print $0 "," $2 * 2 }' "$input2019"
