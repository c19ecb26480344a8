#!/usr/bin/env bash
# Speed and memory of tovanic-plan on a large payroll: builds it and the
# floor bench/plan_floor in Release into build-bench-plan/, generates a file
# of ROWS rows (a name, the pay, the months left and the bonuses already
# paid) and times, in turn, tovanic-plan in cents mode and in exact mode, the
# floor (a minimal program of its own that splits each line, works out one
# wage tax in cents and writes ten columns of two decimals) and the awk line
#     awk -F, '{ print $0 "," $2 * 2 }'
# that reads and writes the same file with one sum a row, each with every
# CPU the script may run on and on the first of them alone (taskset: run the
# script under taskset to choose them); then how many times the floor's
# time tovanic-plan takes. Then a file of ROWS rows with the columns of 2019 as
# well (wages paid, withheld, the monthly deductions), planned with
# --rules 2019, beside the floor and the awk line on the same file. Prints
# the median wall time of each over RUNS runs and its peak memory (maximum
# resident set). Then, in interleaved rounds so that a machine shared with
# other work slows both alike, each mode's CPU time on one CPU against the
# floor's, and its wall time on the first two CPUs against one. Output goes
# to /dev/null for all. Not run by the tests.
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
cmake -S . -B build-bench-plan -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVANIC_WINDOW=OFF \
    -DTOVANIC_BUILD_TESTS=OFF -DTOVANIC_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench-plan --target tovanic-plan plan_floor >/dev/null
program=build-bench-plan/src/payroll/cli/tovanic-plan
floor=build-bench-plan/bench/plan_floor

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
one_cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')

# against_floor NAME SECONDS FLOOR: how many times the floor's time SECONDS is.
against_floor() {
    awk -v name="$1" -v seconds="$2" -v floor="$3" \
        'BEGIN { printf "  %-34s %8.2f x the floor\n", name, (floor > 0 ? seconds / floor : 0) }'
}

# paired_figures FILE [OPTIONS...]: each mode against the floor on one CPU
# (CPU time) and on two CPUs against one (wall time), in interleaved rounds.
# The first two CPUs the script may run on, "A,B", or empty on one.
two_cpus=$(taskset -pc $$ | sed 's/.*: //' | awk -F, '{
    for (i = 1; i <= NF; i++) {
        n = split($i, range, "-")
        for (c = range[1]; c <= range[n]; c++)
            cpus[++count] = c
    }
    if (count >= 2) print cpus[1] "," cpus[2] }')
paired_figures() {
    local file=$1
    shift
    local modes=("$@")
    local floor_one=(taskset -c "$one_cpu" "$floor" "$file")
    local mode
    echo "  interleaved, median of $runs rounds (least to most):"
    for mode in "${modes[@]}"; do
        local options
        read -r -a options <<<"$mode"
        local plan_one=(taskset -c "$one_cpu" "$program" --quiet "${options[@]}" "$file")
        paired_runs "${mode:-cents}, one CPU, against the floor" cpu plan_one floor_one
        if [[ -n $two_cpus ]]; then
            local plan_two=(taskset -c "$two_cpus" "$program" --quiet "${options[@]}" "$file")
            paired_runs "${mode:-cents}, two CPUs against one" wall plan_two plan_one
        fi
    done
}

awk_line=(awk -F, '{ print $0 "," $2 * 2 }')
awk_name="awk ($(basename "$(readlink -f "$(command -v awk)")"))"
printf "%d rows, %.1f MiB; median of %d runs, peak resident memory\n" "$rows" \
    "$(stat -c %s "$input" | awk '{ print $1 / 1048576 }')" "$runs"
time_runs "tovanic-plan (cents)" "$program" --quiet "$input"
cents_all=$median_seconds
time_runs "  the same, one CPU" taskset -c "$one_cpu" "$program" --quiet "$input"
cents_one=$median_seconds
time_runs "tovanic-plan --exact" "$program" --quiet --exact "$input"
exact_all=$median_seconds
time_runs "  the same, one CPU" taskset -c "$one_cpu" "$program" --quiet --exact "$input"
exact_one=$median_seconds
time_runs "floor (plan_floor)" "$floor" "$input"
floor_all=$median_seconds
time_runs "  the same, one CPU" taskset -c "$one_cpu" "$floor" "$input"
floor_one=$median_seconds
time_runs "$awk_name" "${awk_line[@]}" "$input"
time_runs "awk, one CPU" taskset -c "$one_cpu" "${awk_line[@]}" "$input"
against_floor "cents" "$cents_all" "$floor_all"
against_floor "cents, one CPU" "$cents_one" "$floor_one"
against_floor "--exact" "$exact_all" "$floor_all"
against_floor "--exact, one CPU" "$exact_one" "$floor_one"
echo "  goal: cents mode no slower than awk, under 20 MiB"
paired_figures "$input" "" "--exact"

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
annual_all=$median_seconds
time_runs "  the same, one CPU" taskset -c "$one_cpu" "$program" --quiet --rules 2019 "$input2019"
annual_one=$median_seconds
time_runs "floor, one CPU" taskset -c "$one_cpu" "$floor" "$input2019"
floor_one=$median_seconds
time_runs "awk, one CPU" taskset -c "$one_cpu" "${awk_line[@]}" "$input2019"
against_floor "--rules 2019" "$annual_all" "$floor_one"
against_floor "--rules 2019, one CPU" "$annual_one" "$floor_one"
paired_figures "$input2019" "--rules 2019"
