#!/usr/bin/env bash
# Regenerates docs/home-{light,dark}.png and docs/cards-{light,dark}.png: Brenox under Xvfb
# against the box simulator on loopback. The cards shots take a taller window, so that the message
# cards below the icon panel show whole without scrolling the left column.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brenox zurazazur-sim -j 2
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
for shot in home:720 cards:1000; do
    name=${shot%:*}
    height=${shot#*:}
    for theme in light dark; do
        printf '{"CONNECTION_TYPE":1,"autoconnectBo":true,"VALIDE_IP_PREF_TAG":"127.0.0.1","APPL_WORK_LOCAL_PATH":"%s","APPL_THEME":"%s","contextwidth":1200,"contextHeigth":%s}' \
            "$tmp/w/Brenox_data" "$theme" "$height" >"$tmp/s-$name-$theme.json"
        timeout 30 xvfb-run -a -s "-screen 0 1400x1100x24" "$build/app/brenox" \
            --settings "$tmp/s-$name-$theme.json" --port "$port" --screenshot "docs/$name-$theme.png"
    done
done
