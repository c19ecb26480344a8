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
