# Sourced by the window benches: builds the application and the simulator, copies them into a
# scratch folder ($tmp) and kills what the bench started ($app_pid, $sim_pid) on exit. KEEP=1
# keeps the scratch folder. Sets $dbc to the demo database.
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brenox zurazazur-sim -j 2 >/dev/null
tmp=$(mktemp -d)
sim_pid=""
app_pid=""
cleanup() {
    for p in $app_pid $sim_pid; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -n "${KEEP:-}" ]; then echo "kept $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
# Private copies: a rebuild in the shared build folder must not swap binaries mid-run.
cp build/default/app/brenox build/default/sim/zurazazur-sim "$tmp/"
dbc=sim/assets/demo_can.dbc
