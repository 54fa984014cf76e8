#!/usr/bin/env bash
# Charts under load: Brenox under Xvfb, connected over loopback to zurazazur-sim, with six chart
# slots and six gauge slots on the first six messages of the demo database, which the box sends
# at 1,000 frames/s each (a synthetic stream of 6,000 records/s over the six identifiers).
#
#   bash bench/chart_load.sh [SECONDS]      (default 60)
#
# Reports the frames drawn per second by the shown chart (and the full-screen view while open,
# counted by the application's chart probe, BRENOX_PROBE_CHARTS=1), the gauges' paints per
# second, the application's CPU from /proc/PID/stat (% of one core) and VmRSS at 10 s and at the
# end. Not a test: it asserts nothing; the machine's load (printed first) moves the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_RUN=${1:-60}
PER_SERIES=${PER_SERIES:-1000}

. bench/app_sim_setup.sh
# The model orders messages by identifier: the six smallest standard identifiers are messages
# 0 ... 5.
ids=$(awk '$1 == "BO_" && $2 < 1792 { print $2 }' "$dbc" | sort -n | head -n 6 |
    awk '{ printf "%s%X", sep, $1; sep = "," }')
hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
wait_for() {  # wait_for SECONDS COMMAND...: polls every 0.1 s
    local n=$(($1 * 10))
    shift
    for _ in $(seq 1 "$n"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
start_sim() {  # start_sim RATE
    "$tmp/zurazazur-sim" --port 0 --rate "$1" --ids "$ids" --dbc "$dbc" \
        --log "$tmp/sim.log" >"$tmp/sim.out" 2>"$tmp/sim.err" &
    sim_pid=$!
    wait_for 5 grep -q '^tcp ' "$tmp/sim.out"
    port=$(sed -n 's/^tcp 127\.0\.0\.1://p' "$tmp/sim.out")
}
stop_sim() {
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
}

mkdir -p "$tmp/w/Brenox_data"
# The slots of both CAN channels: the box's settings choose the channel at the first start.
slots=""
for ch in channel0 channel1; do
    for k in 0 1 2 3 4 5; do
        slots="$slots,\"CAN Variant${ch}SET_PLOT_ELEMENTS$k\":\"$k/0\",\"CAN Variant${ch}GAUGE_ELEMENTS$k\":\"$k/0\""
    done
done
printf '{"CONNECTION_TYPE":1,"autoconnectBo":true,"VALIDE_IP_PREF_TAG":"127.0.0.1","APPL_WORK_LOCAL_PATH":"%s","APPL_THEME":"light"%s}' \
    "$tmp/w/Brenox_data" "$slots" >"$tmp/settings.json"

# A first start with a fresh settings file loads the demo database and restarts; done once here,
# so that the measured run is one link from start to end.
start_sim 300
timeout 60 xvfb-run -a -s "-screen 0 1400x1000x24" "$tmp/brenox" --settings "$tmp/settings.json" \
    --port "$port" --screenshot "$tmp/warmup.png" >/dev/null 2>&1 || true
stop_sim

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
echo "identifiers $ids at $PER_SERIES frames/s each, $SECONDS_RUN s"
start_sim $((6 * PER_SERIES))
BRENOX_FINAL_STATUS=1 BRENOX_PROBE_CHARTS=1 xvfb-run -a -s "-screen 0 1400x1000x24" \
    sh -c "echo \$\$ >'$tmp/app.pid'; exec '$tmp/brenox' --settings '$tmp/settings.json' --port $port" \
    >"$tmp/app.out" 2>"$tmp/app.err" &
runner=$!
wait_for 10 test -s "$tmp/app.pid"
app_pid=$(cat "$tmp/app.pid")
wait_for 30 grep -q START_SENDING "$tmp/sim.log"
# Two probe lines first: the chart page is in view and drawing.
wait_for 10 sh -c "[ \$(grep -c '^chart-frames' '$tmp/app.out') -ge 2 ]"
frames() { grep '^chart-frames' "$tmp/app.out" | tail -n 1; }
t0=$(date +%s.%N)
c0=$(ticks "$app_pid")
f0=$(frames)
sleep 10
r10=$(rss_kb "$app_pid")
sleep $((SECONDS_RUN - 10))
c1=$(ticks "$app_pid")
r1=$(rss_kb "$app_pid")
f1=$(frames)
t1=$(date +%s.%N)
kill -TERM "$app_pid"
wait "$runner" 2>/dev/null || true
app_pid=""
stop_sim
records=$(sed -n 's/^final: .* | \([0-9]*\) records | .*/\1/p' "$tmp/app.out")
awk -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$hz" -v r10="$r10" -v r1="$r1" \
    -v f0="$f0" -v f1="$f1" -v records="${records:-?}" 'BEGIN {
    wall = t1 - t0
    split(f0, a, " "); split(f1, b, " ")
    printf "records counted by the application: %s\n", records
    printf "chart frames drawn/s: %.1f\n", (b[2] - a[2]) / wall
    printf "gauge paints/s:       %.1f\n", (b[4] - a[4]) / wall
    printf "cpu %% of one core:    %.1f\n", 100 * (c1 - c0) / hz / wall
    printf "rss MiB at 10 s / end: %.1f / %.1f\n", r10 / 1024, r1 / 1024
}'
