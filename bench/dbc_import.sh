#!/usr/bin/env bash
# CPU time and peak memory of one DBC import on one core: the rich 10,000-message file of
# bench/dbc_bench.cpp (every signal commented and attributed, about 40 MB) through
# `brenox-tool db convert` (parse, configuration block, database file, kept source).
#   bash bench/dbc_import.sh [BUILD_DIR] [RUNS]
# Prints the median and the spread of user+system time and the largest maximum resident set,
# with the load average: other work on the machine slows a run down.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/default}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
BRENOX_BENCH_DBC_DIR=$work "$build/bench/brenox_bench" \
    --benchmark_filter='BM_DbcSynthetic/messages:10000/rich:2/streamed:1$' >/dev/null 2>&1
dbc=$work/synthetic-10000-full.dbc
echo "file: $(du -h "$dbc" | cut -f1) $(basename "$dbc")"
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0)
for _ in $(seq "$runs"); do
    rm -rf "$work/out"
    /usr/bin/time -f "%U %S %M" -o "$work/time" "${pin[@]}" "$build/tools/brenox-tool" db convert \
        "$dbc" -o "$work/out" >/dev/null
    cat "$work/time"
done | awk '{ print $1 + $2, $3 }' | sort -n | awk '{ cpu[NR] = $1; if ($2 > rss) rss = $2 }
    END { printf "db convert: %.2f s CPU (median of %d, %.2f-%.2f), max RSS %.0f MB\n",
                 cpu[int((NR + 1) / 2)], NR, cpu[1], cpu[NR], rss / 1024 }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
