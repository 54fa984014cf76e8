#!/usr/bin/env bash
# Regenerates docs/home-light.png and docs/home-dark.png: Brenox under Xvfb against the box
# simulator on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brenox zurazazur-sim
build=build/default
tmp=$(mktemp -d)
"$build/sim/zurazazur-sim" --port 0 --rate 300 --dbc sim/assets/demo_can.dbc >"$tmp/sim.out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null || true; wait $sim_pid 2>/dev/null || true; rm -rf "$tmp"' EXIT
port=""
for _ in $(seq 1 50); do
    port=$(sed -n 's/^tcp 127\.0\.0\.1://p' "$tmp/sim.out")
    [ -n "$port" ] && break
    sleep 0.1
done
mkdir -p "$tmp/w/Brenox_data" docs
for theme in light dark; do
    printf '{"CONNECTION_TYPE":1,"autoconnectBo":true,"VALIDE_IP_PREF_TAG":"127.0.0.1","APPL_WORK_LOCAL_PATH":"%s","APPL_THEME":"%s"}' \
        "$tmp/w/Brenox_data" "$theme" >"$tmp/s-$theme.json"
    timeout 30 xvfb-run -a -s "-screen 0 1400x1000x24" "$build/app/brenox" \
        --settings "$tmp/s-$theme.json" --port "$port" --screenshot "docs/home-$theme.png"
done
