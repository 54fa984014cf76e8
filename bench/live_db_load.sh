#!/usr/bin/env bash
# CPU time and peak memory of what the live view reads when it opens on the rich 10,000-message
# database of bench/dbc_bench.cpp (about 40 MB of DBC): the value tables of the database file and
# the physical values of the kept source, each loader alone in its own process on one core.
#   bash bench/live_db_load.sh [RUNS] [BUILD_DIR...]
# With several build folders (say one of the old code and one of the new) the runs alternate
# between them, so that other work on the machine weighs on both alike. Each process loads once,
# as the live view does (a fresh process: page faults and all). Prints per build and loader the
# median and spread of the benchmark's CPU time for the load and the largest maximum
# resident set of the process (about 10 MB of it is the benchmark program itself), with the
# load average.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("$repo/build/default")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The first build converts the database once; every run reads the same file.
BRENOX_BENCH_LIVE_DIR=$work "${builds[0]}/bench/brenox_bench" \
    --benchmark_filter='BM_LiveSignalComments$' --benchmark_min_time=0 >/dev/null 2>&1
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0)
echo "database: $(du -h "$work/synthetic-10000-full.json" | cut -f1) encrypted," \
     "source $(du -h "$work/synthetic-10000-full.source.dbc" | cut -f1)"
for _ in $(seq "$runs"); do
    for b in "${!builds[@]}"; do
        for loader in LiveSignalComments LiveSelectedPhysical; do
            BRENOX_BENCH_LIVE_DIR=$work /usr/bin/time -f "%M" -o "$work/rss" "${pin[@]}" \
                "${builds[$b]}/bench/brenox_bench" --benchmark_filter="BM_$loader\$" \
                --benchmark_min_time=0 --benchmark_format=csv 2>/dev/null >"$work/csv"
            cpu=$(awk -F, -v n="\"BM_$loader\"" '$1 == n { print $4 }' "$work/csv")
            echo "$b $loader $cpu $(cat "$work/rss")"
        done
    done
done | sort -k1,1 -k2,2 -k3,3n | awk -v builds="${builds[*]}" '
    BEGIN { split(builds, name, " ") }
    { key = $1 " " $2; n[key]++; cpu[key, n[key]] = $3; if ($4 > rss[key]) rss[key] = $4 }
    END {
        for (key in n) {
            split(key, k, " ")
            printf "%s %s: %.0f ms CPU (median of %d, %.0f-%.0f), max RSS %.0f MB\n",
                   name[k[1] + 1], k[2], cpu[key, int((n[key] + 1) / 2)], n[key], cpu[key, 1],
                   cpu[key, n[key]], rss[key] / 1024
        }
    }' | sort
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
