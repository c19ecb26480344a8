# Sourced by the bench scripts: time_runs NAME COMMAND... runs COMMAND $runs
# times, its output to /dev/null, and prints the median wall time and the
# peak memory (maximum resident set). Keeps its figures in $work, and the
# median in $median_seconds for the caller.
time_runs() {
    local name=$1
    shift
    local run
    : >"$work/$name.s"
    : >"$work/$name.kib"
    for ((run = 1; run <= runs; run++)); do
        /usr/bin/time -f "%e %M" -o "$work/$name.time" "$@" >/dev/null
        read -r seconds kib <"$work/$name.time"
        echo "$seconds" >>"$work/$name.s"
        echo "$kib" >>"$work/$name.kib"
    done
    local median peak
    median=$(sort -g "$work/$name.s" |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    peak=$(sort -g "$work/$name.kib" | tail -n 1)
    median_seconds=$median
    printf "  %-34s %8.2f s %8.1f MiB\n" "$name" "$median" "$(echo "$peak" | awk '{ print $1 / 1024 }')"
}

# paired_runs NAME FORM FIRST SECOND: runs the commands in the arrays named
# FIRST and SECOND in turn, $runs rounds, and prints the median over the
# rounds of FIRST's time / SECOND's, with the least and the most. FORM is
# "cpu" (user + system time) or "wall". Interleaved, so that a machine
# shared with other work slows both alike.
paired_runs() {
    local name=$1 form=$2
    local -n first_command=$3 second_command=$4
    local run
    : >"$work/$name.ratio"
    for ((run = 1; run <= runs; run++)); do
        /usr/bin/time -f "%e %U %S" -o "$work/$name.first" "${first_command[@]}" >/dev/null
        /usr/bin/time -f "%e %U %S" -o "$work/$name.second" "${second_command[@]}" >/dev/null
        awk -v form="$form" 'FNR == 1 { t[++n] = (form == "cpu") ? $2 + $3 : $1 }
            END { print (t[2] > 0 ? t[1] / t[2] : 0) }' \
            "$work/$name.first" "$work/$name.second" >>"$work/$name.ratio"
    done
    sort -g "$work/$name.ratio" | awk -v name="$name" '{ v[NR] = $1 } END {
        median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "  %-42s %6.2f x (%.2f to %.2f)\n", name, median, v[1], v[NR] }'
}
