#!/usr/bin/env bash
# The demo: a simulated ZurazaZur box on loopback streaming the demo database's messages, and
# Brenox already set up to reach it (Wi-Fi, auto-connect to 127.0.0.1, a work folder in your
# home) with the demo database selected. The box simulates only the gateway, the tester's side;
# every other node's messages come from the simulated bus with moving values (speeds ramp,
# indicators blink, temperatures drift, value tables step through). The box's ECU answers UDS
# requests on 7E0/7E8 (the demo's network management frames use 500 and 501) and holds a 300-byte
# coding memory, listed in the side panel as "demo_ecu". Without a display Brenox
# runs headless and prints one status line a second. Ctrl-C stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brenox zurazazur-sim brenox-tool

sim="$root/build/default/sim/zurazazur-sim"
app="$root/build/default/app/brenox"
tool="$root/build/default/tools/brenox-tool"
dbc="$root/sim/assets/demo_can.dbc"
if [ ! -x "$sim" ] || [ ! -x "$tool" ] || [ ! -f "$dbc" ]; then
    echo "demo: the box simulator or the demo database is missing from this tree" >&2
    exit 1
fi

demo_home="$HOME/Brenox_demo"
work="$demo_home/Brenox_data"
# Where Brenox keeps its database files below the work folder (APPL_LOCALPATH).
local_files="$work/localFiles/Brenox_data"
settings="$demo_home/demo-settings.json"
mkdir -p "$work" "$local_files"

# Brenox's own first-start demo has the box simulate every node, so the box would send each
# message with its fixed start values and nothing would move. This copy of the demo database has
# the box simulate the gateway alone; selecting it keeps Brenox from loading its own.
password=$(/usr/bin/python3 - "$settings" <<'PY'
import json, sys
try:
    with open(sys.argv[1], encoding="utf-8") as f:
        print(json.load(f).get("DATABASE_PASSWORD", ""))
except (OSError, ValueError, AttributeError):
    print("")
PY
)
if [ -n "$password" ]; then export BRENOX_DB_PASSWORD="$password"; fi
database=$("$tool" db convert "$dbc" --nodes none,Gateway=1 -o "$local_files")
messages=$("$tool" db show "$database" | /usr/bin/python3 -c 'import json, sys; print(len(json.load(sys.stdin)["obj_dlc"]))')

# Keep the user's choices (theme, window size) between runs; the connection and the database are
# always the demo's.
/usr/bin/python3 - "$settings" "$work" "$local_files" "$dbc" "$messages" <<'PY'
import json, os, sys
path, work, local_files, dbc, messages = sys.argv[1:6]
# A coding screen for the simulated ECU's memory, unless the user has one by that name.
coding = os.path.join(work, "Diagnose_Files", "demo_ecu.json")
if not os.path.exists(coding):
    os.makedirs(os.path.dirname(coding), exist_ok=True)
    data = {"Mode_sig4:": "0", "Level_sig4:": "0", "Speed_sig16:": "0"}
    data.update({"Byte%02X_sig8:" % i: "0" for i in range(3, 300)})
    with open(coding, "w", encoding="latin-1") as f:
        json.dump({"ReadService": "220100", "WriteService": "2E0100", "LengthInBytes": "300",
                   "action": "", "PackagelengthInBytes": "128", "data_hex_format": True,
                   "__NOTE__": "each data key must  be end with _sigx(x for signal size) and "
                               "last element must  not end with ,",
                   "data": data}, f, indent=2, ensure_ascii=False)
try:
    with open(path, encoding="utf-8") as f:
        s = json.load(f)
except (OSError, ValueError):
    s = {}
names = s.get("CAN_DATABASES")
names = [n for n in names if isinstance(n, str)] if isinstance(names, list) else []
if "demo_can" not in names:
    names.append("demo_can")
s.update({"CONNECTION_TYPE": 1, "autoconnectBo": True, "VALIDE_IP_PREF_TAG": "127.0.0.1",
          "APPL_WORK_LOCAL_PATH": work, "APPL_LOCALPATH": local_files,
          "CAN/LIN": "CAN Variant", "CAN_CHANNEL": "channel0", "DBC_FILE_PATH": dbc,
          "CAN_DATABASES": names, "CAN_DATABASES_SELECTED ": "demo_can",
          "PREF_CAN_NUMBER": messages, "FILTER_PREF": ["1"] * int(messages),
          "ISOTP_TAG": "0x7E0/0x7E8/0x7E0/0x7E8"})
drawer = s.get("drawerName")
drawer = [n for n in drawer if isinstance(n, str)] if isinstance(drawer, list) else []
if "demo_ecu" not in drawer:
    s["drawerName"] = drawer + ["demo_ecu"]
with open(path + ".tmp", "w", encoding="utf-8") as f:
    json.dump(s, f, indent=2)
os.replace(path + ".tmp", path)
PY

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

"$sim" --port 0 --dbc "$dbc" --isotp-ids 7E0,7E8,7E0,7E8 --coding-size 300 --log "$demo_home/box-commands.jsonl" >"$state/sim.out" &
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

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "demo: no display found; running Brenox headless (Ctrl-C stops)"
    "$app" --headless --settings "$settings" --port "$port" || true
else
    echo "demo: starting Brenox (close the window or press Ctrl-C to stop)"
    "$app" --settings "$settings" --port "$port" || true
fi
