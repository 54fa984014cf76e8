#!/usr/bin/env bash
# The window under load: Brenox under Xvfb, connected over loopback to zurazazur-sim playing the
# demo database's messages at a fixed record rate, the message cards page showing.
#
#   bash bench/window_load.sh
#
# First 20000 rec/s for 60 s, then 20 s runs at 40000, 100000 and max, to find the highest rate
# the window takes without losing or shedding records. Knobs (environment): RATE, SECONDS_MAIN,
# RATES, SECONDS_SWEEP; KEEP=1 keeps the scratch folder with the logs. Not a test: it reports
# figures and asserts nothing; the machine's load (printed first) moves them.
#
# Per run: records the simulator sent on the link (--stats; SIGUSR1 ends the traffic so that the
# application can drain) vs records the application counted (its "final:" line at exit,
# BRENOX_FINAL_STATUS=1), the rate actually sent (the simulator sheds records rather than queue
# more than 1 MiB for a slow reader), the application's CPU from /proc/PID/stat (% of one core),
# VmRSS at 10 s and at the end, and the menu probe's "menu-open-ms" (BRENOX_PROBE_MENU=1: the
# home page's menu opened at another thread's request every 3 s, time until painted).
set -euo pipefail
cd "$(dirname "$0")/.."
RATE=${RATE:-20000}
SECONDS_MAIN=${SECONDS_MAIN:-60}
RATES=${RATES:-"40000 100000 max"}
SECONDS_SWEEP=${SECONDS_SWEEP:-20}

. bench/app_sim_setup.sh
# The synthetic stream cycles through the database's standard identifiers (not the diagnostic
# ones), so the cards decode it; the database's own cyclic traffic comes on top.
ids=$(awk '$1 == "BO_" && $2 < 1792 { printf "%s%X", sep, $2; sep = "," }' "$dbc")
hz=$(getconf CLK_TCK)

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# Bytes in the kernel's queues of the loopback link on PORT, both directions.
queued_on() {
    awk -v port="$(printf '%04X' "$1")" '
        function hex(s, i, v) {
            for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1
            return v
        }
        NR > 1 && $4 == "01" {
            split($2, l, ":"); split($3, r, ":")
            if (l[2] == port || r[2] == port) { split($5, q, ":"); n += hex(q[1]) + hex(q[2]) }
        }
        END { print n + 0 }' /proc/net/tcp
}
drained() {  # drained PORT: the queues stayed empty for three looks in a row
    for _ in 1 2 3; do
        [ "$(queued_on "$1")" -eq 0 ] || return 1
        sleep 0.1
    done
}
wait_for() {  # wait_for SECONDS COMMAND...: polls every 0.1 s
    local n=$(($1 * 10))
    shift
    for _ in $(seq 1 "$n"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

mkdir -p "$tmp/w/Brenox_data"
printf '{"CONNECTION_TYPE":1,"autoconnectBo":true,"VALIDE_IP_PREF_TAG":"127.0.0.1","APPL_WORK_LOCAL_PATH":"%s","APPL_THEME":"light"}' \
    "$tmp/w/Brenox_data" >"$tmp/settings.json"

start_sim() {  # start_sim RATE
    "$tmp/zurazazur-sim" --port 0 --rate "$1" --ids "$ids" --dbc "$dbc" --stats \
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

# A first start with a fresh settings file loads the demo database and restarts; done once here,
# so that each measured run is one link from start to end.
start_sim 300
timeout 60 xvfb-run -a -s "-screen 0 1400x1000x24" "$tmp/brenox" --settings "$tmp/settings.json" \
    --port "$port" --screenshot "$tmp/warmup.png" >/dev/null 2>&1 || true
stop_sim

results="$tmp/results"
: >"$results"
run() {  # run RATE SECONDS
    local rate=$1 secs=$2
    start_sim "$rate"
    : >"$tmp/app.out"
    rm -f "$tmp/app.pid"
    BRENOX_FINAL_STATUS=1 BRENOX_PROBE_MENU=1 xvfb-run -a -s "-screen 0 1400x1000x24" \
        sh -c "echo \$\$ >'$tmp/app.pid'; exec '$tmp/brenox' --settings '$tmp/settings.json' --port $port" \
        >"$tmp/app.out" 2>"$tmp/app.err" &
    local runner=$!
    wait_for 10 test -s "$tmp/app.pid"
    app_pid=$(cat "$tmp/app.pid")
    # The clock starts when the box is told to stream.
    wait_for 30 grep -q START_SENDING "$tmp/sim.log"
    local t0 c0 r10 c1 r1 t1
    t0=$(date +%s.%N)
    c0=$(ticks "$app_pid")
    sleep 10
    r10=$(rss_kb "$app_pid")
    sleep $((secs - 10))
    c1=$(ticks "$app_pid")
    r1=$(rss_kb "$app_pid")
    t1=$(date +%s.%N)
    # Traffic stops, the link stays: what is on its way still reaches the application. Not much
    # longer: a link idle for about two seconds makes the application restart its screens.
    kill -USR1 "$sim_pid"
    local probe_lines
    probe_lines=$(wc -l <"$tmp/app.out")
    local q0 drain
    q0=$(date +%s.%N)
    wait_for 60 drained "$port" || true
    drain=$(awk -v a="$q0" -v b="$(date +%s.%N)" 'BEGIN { d = b - a - 0.3; printf "%.1f", d < 0 ? 0 : d }')
    kill -TERM "$app_pid"
    wait "$runner" 2>/dev/null || true
    app_pid=""
    wait_for 5 grep -q '^stats: link' "$tmp/sim.out" || true
    stop_sim
    local sent counted unsent behind menu links
    links=$(grep -c '^stats: link' "$tmp/sim.out" || true)
    sent=$(sed -n 's/^stats: link [0-9]*: \([0-9]*\) bus records.*/\1/p' "$tmp/sim.out" | tail -n 1)
    unsent=$(sed -n 's/^stats: link [0-9]*: [0-9]* bus records, \([0-9]*\) bytes unsent.*/\1/p' \
        "$tmp/sim.out" | tail -n 1)
    counted=$(sed -n 's/^final: .* | \([0-9]*\) records | .*/\1/p' "$tmp/app.out")
    behind=$(sed -n 's/^final: .*behind: \([0-9]*\) bytes.*/\1/p' "$tmp/app.out")
    menu=$(head -n "$probe_lines" "$tmp/app.out" | awk '$1 == "menu-open-ms" { print $2 }' |
        sort -n | awk '{ v[NR] = $1 } END {
            if (NR == 0) { print "- - -"; exit }
            printf "%d %.1f %.1f", NR, v[int((NR + 1) / 2)], v[NR] }')
    echo "$rate $secs ${sent:-?} ${counted:-?} ${unsent:-?} ${behind:-0} $t0 $t1 $c0 $c1 $r10 $r1 $links $drain $menu" >>"$results"
    grep -v '^menu-open-ms' "$tmp/app.out" >"$tmp/app-$rate-$secs.out" || true
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
run "$RATE" "$SECONDS_MAIN"
for r in $RATES; do run "$r" "$SECONDS_SWEEP"; done

echo
printf '%-7s %4s %10s %10s %5s %9s %6s %8s %9s %6s %5s %7s %7s\n' rate s sent counted lost "sent/s" \
    cpu% rss10MiB rssEndMiB drainS menus menuMed menuMax
while read -r rate secs sent counted unsent behind t0 t1 c0 c1 r10 r1 links drain n med max; do
    awk -v rate="$rate" -v secs="$secs" -v sent="$sent" -v counted="$counted" -v unsent="$unsent" \
        -v behind="$behind" -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$hz" \
        -v r10="$r10" -v r1="$r1" -v links="$links" -v drain="$drain" -v n="$n" -v med="$med" -v max="$max" 'BEGIN {
        wall = t1 - t0
        lost = (sent == "?" || counted == "?") ? "?" : sent - counted
        printf "%-7s %4d %10s %10s %5s %9.0f %6.1f %8.1f %9.1f %6s %5s %7s %7s\n", rate, secs,
            sent, counted, lost, sent / wall, 100 * (c1 - c0) / hz / wall, r10 / 1024, r1 / 1024,
            drain, n, med, max
        if (unsent + 0 > 0 || behind + 0 > 0)
            printf "        (%s bytes unsent by the simulator, %s unread by the application)\n",
                unsent, behind
        if (links != 1)
            printf "        (%s links: the application reconnected, the counts cover the last)\n", links
    }'
done <"$results"
echo
echo "lost: sent - counted on the measured link. sent/s below the rate asked: the simulator shed"
echo "records because the application did not read fast enough. drainS: seconds after the traffic"
echo "stopped until the application had read everything (a backlog). menu times in ms (median, max)."
