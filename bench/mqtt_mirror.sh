#!/usr/bin/env bash
# The MQTT mirror under load: zurazazur-sim sends RATE records/s to a headless Brenox that
# publishes the network mirror to a mosquitto broker started here on loopback; mosquitto_sub
# (QoS 2) is the subscriber.
#
#   bash bench/mqtt_mirror.sh [SECONDS [RATE]]      (defaults 60 and 20000)
#
# Reports the records the simulator sent, the lines Brenox published ("MQTT: N lines
# published" at its stop, the greeting included), the lines the subscriber received, and the
# publisher's CPU over the run from /proc/PID/stat (% of one core). Not a test: it asserts
# nothing, and the machine's load (printed first) moves the figures. KEEP=1 keeps the scratch
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-60}
RATE=${2:-20000}

bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brenox zurazazur-sim -j 2 >/dev/null
tmp=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -n "${KEEP:-}" ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
cp build/default/app/brenox build/default/sim/zurazazur-sim "$tmp/"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
bport=$(free_port)
{
    echo "listener $bport 127.0.0.1"
    echo "allow_anonymous true"
    echo "persistence false"
    echo "log_dest file $tmp/broker.log"
    # QoS 2 mirror messages of a fast box: let the broker queue them rather than drop.
    echo "max_queued_messages 0"
    if [ "$(id -u)" -eq 0 ]; then echo "user root"; fi
} >"$tmp/mosquitto.conf"
/usr/sbin/mosquitto -c "$tmp/mosquitto.conf" & pids+=($!)
for _ in $(seq 50); do (exec 3<>/dev/tcp/127.0.0.1/"$bport") 2>/dev/null && break; sleep 0.1; done

mosquitto_sub -h 127.0.0.1 -p "$bport" -t Room0 -q 2 >"$tmp/received.txt" & sub_pid=$!; pids+=($sub_pid)

"$tmp/zurazazur-sim" --port 0 --rate "$RATE" --ids 100,200,300,400,500,600,700 --stats \
    >"$tmp/sim.out" 2>&1 & sim_pid=$!; pids+=($sim_pid)
for _ in $(seq 50); do grep -q '^tcp 127.0.0.1:' "$tmp/sim.out" && break; sleep 0.1; done
sport=$(sed -n 's/^tcp 127.0.0.1:\([0-9]*\).*/\1/p' "$tmp/sim.out" | head -1)

cat >"$tmp/settings.json" <<JSON
{
  "CONNECTION_TYPE": 1,
  "VALIDE_IP_PREF_TAG": "127.0.0.1",
  "autoconnectBo": true,
  "LOCAL_SERVER_ENABLE": false,
  "MQTT_SERVER_ENABLE": true,
  "MQTT_SERVER_VARIANT": "Publish",
  "MQTT_SERVER_TAG": "127.0.0.1/$bport///Room0"
}
JSON
"$tmp/brenox" --headless --settings "$tmp/settings.json" --port "$sport" >"$tmp/app.out" 2>&1 &
app_pid=$!; pids+=($app_pid)
hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
sleep 2
t0=$(ticks $app_pid); s0=$(date +%s.%N)
sleep "$SECS"
t1=$(ticks $app_pid); s1=$(date +%s.%N)
kill -USR1 $sim_pid             # traffic stops, the link stays: the application drains
sleep 2
kill -INT $app_pid; wait $app_pid || true
kill -INT $sim_pid; wait $sim_pid || true
sleep 2
kill $sub_pid; wait $sub_pid 2>/dev/null || true

published=$(sed -n 's/^MQTT: \([0-9]*\) lines published.*/\1/p' "$tmp/app.out" | tail -1)
received=$(grep -c . "$tmp/received.txt" || true)
cpu=$(awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$hz" \
    'BEGIN { printf "%.1f", 100 * (b - a) / hz / (e - s) }')
echo "rate asked: $RATE records/s for $SECS s"
grep -i 'records' "$tmp/sim.out" | tail -2 | sed 's/^/sim: /'
grep '^final' "$tmp/app.out" | sed 's/^/app: /' || true
echo "lines published: ${published:-?} (greeting included)"
echo "lines received:  $received"
echo "publisher CPU:   $cpu % of one core"
