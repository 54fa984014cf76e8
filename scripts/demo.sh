#!/usr/bin/env bash
# The demo: a simulated ZurazaZur box on loopback streaming the demo database's messages, and
# Brenox already set up to reach it (Wi-Fi, auto-connect to 127.0.0.1, a work folder in your
# home). Without a display Brenox runs headless and prints one status line a second.
# Ctrl-C stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brenox zurazazur-sim

sim="$root/build/default/sim/zurazazur-sim"
app="$root/build/default/app/brenox"
dbc="$root/sim/assets/demo_can.dbc"
if [ ! -x "$sim" ] || [ ! -f "$dbc" ]; then
    echo "demo: the box simulator or the demo database is missing from this tree" >&2
    exit 1
fi

demo_home="$HOME/Brenox_demo"
work="$demo_home/Brenox_data"
settings="$demo_home/demo-settings.json"
mkdir -p "$work"

state=$(mktemp -d)
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$sim" --port 0 --dbc "$dbc" --rate 400 --log "$demo_home/box-commands.jsonl" >"$state/sim.out" &
sim_pid=$!
port=""
for _ in $(seq 1 50); do
    port=$(sed -n 's/^tcp 127\.0\.0\.1://p' "$state/sim.out")
    [ -n "$port" ] && break
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "demo: the box simulator did not start" >&2
    exit 1
fi
echo "demo: simulated box on 127.0.0.1:$port, commands logged to $demo_home/box-commands.jsonl"

# Keep the user's choices (theme, window size) between runs; the connection is always the demo's.
/usr/bin/python3 - "$settings" "$work" <<'PY'
import json, os, sys
path, work = sys.argv[1], sys.argv[2]
try:
    with open(path, encoding="utf-8") as f:
        s = json.load(f)
except (OSError, ValueError):
    s = {}
s.update({"CONNECTION_TYPE": 1, "autoconnectBo": True, "VALIDE_IP_PREF_TAG": "127.0.0.1",
          "APPL_WORK_LOCAL_PATH": work})
with open(path + ".tmp", "w", encoding="utf-8") as f:
    json.dump(s, f, indent=2)
os.replace(path + ".tmp", path)
PY

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "demo: no display found; running Brenox headless (Ctrl-C stops)"
    "$app" --headless --settings "$settings" --port "$port" || true
else
    echo "demo: starting Brenox (close the window or press Ctrl-C to stop)"
    "$app" --settings "$settings" --port "$port" || true
fi
