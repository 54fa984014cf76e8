#!/usr/bin/env bash
# brenox-tool db inspect / convert / show on the demo databases, and its errors.
set -euo pipefail
tool=$1
assets=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Whole outputs first: grep -q would close the pipe early under pipefail.
"$tool" db inspect "$assets/demo_can.dbc" > "$out/can.txt"
grep -q '^messages 20$' "$out/can.txt"
"$tool" db inspect "$assets/demo_lin.ldf" > "$out/lin.txt"
grep -q '^ldf summary' "$out/lin.txt"
[ "$("$tool" db convert "$assets/demo_can.dbc" -o "$out")" = "$out/demo_can.json" ]
[ "$("$tool" db convert "$assets/demo_lin.ldf" -o "$out")" = "$out/demo_lin.json" ]
"$tool" db show "$out/demo_can.json" > "$out/can.json.txt"
grep -q '"ZurazaZurData"' "$out/can.json.txt"
"$tool" db show "$out/demo_lin.json" > "$out/lin.json.txt"
grep -q '"VARIANT": "LIN"' "$out/lin.json.txt"

# --nodes: the default is every node simulated, as the application starts a new database; the
# box transmits (TX) only the messages of simulated nodes.
mkdir "$out/all" "$out/gw"
"$tool" db convert "$assets/demo_can.dbc" -o "$out/all" --nodes all > /dev/null
"$tool" db show "$out/all/demo_can.json" > "$out/all.txt"
cmp -s "$out/can.json.txt" "$out/all.txt"
"$tool" db convert "$assets/demo_can.dbc" --nodes none,Gateway=1 -o "$out/gw" > /dev/null
"$tool" db show "$out/gw/demo_can.json" > "$out/gw.txt"
grep -q '"TX CAN Message  SteeringAngle:  0x140"' "$out/gw.txt"
grep -q '"RX CAN Message  EngineData:  0xC9"' "$out/gw.txt"
if grep -q '"RX CAN Message' "$out/can.json.txt"; then echo "default convert left a node out"; exit 1; fi
if "$tool" db convert "$assets/demo_can.dbc" --nodes Gatewy=1 -o "$out/bad" 2>"$out/err"; then
    echo "unknown node accepted"; exit 1
fi
grep -q 'no node Gatewy in the database (nodes: Engine Brake Body Gateway Charger Dashboard)' "$out/err"
[ ! -e "$out/bad" ]
"$tool" db convert "$assets/demo_lin.ldf" --nodes none -o "$out/lin" > /dev/null

# A trace decoded with the converted database: fields as the cards show them, raw for unknowns.
printf '(1700000000.000100) can0 0C9#0C80003C01000000\n(1700000000.010100) can0 7FF#0102\n' > "$out/t.log"
"$tool" trace decode "$out/t.log" --db "$out/demo_can.json" > "$out/decoded.txt"
grep -q '0xC9 .*EngineState:    Idle' "$out/decoded.txt"
grep -q '0x7FF  01-02$' "$out/decoded.txt"
[ "$(wc -l < "$out/decoded.txt")" -eq 2 ]

# Physical values from the source kept beside the database file: scaled, signed Motorola and
# multiplexed signals as "signal = value unit", value-table texts, raw data for unknowns.
printf '(1700000000.000100) can0 0C9#0C80003C01000000\n(1700000000.005000) can0 140#FF83000000000000\n(1700000000.006000) can0 3E0#0110270000000000\n(1700000000.010100) can0 7FF#0102\n' > "$out/p.log"
[ -f "$out/demo_can.source.dbc" ]
"$tool" trace decode "$out/p.log" --db "$out/demo_can.json" --physical > "$out/physical.txt"
grep -q '0xC9  EngineSpeed = 8195 rpm | EngineTemp = -40 degC | ThrottlePos = 24 % | EngineState = Idle | OilPressure = 0 bar$' "$out/physical.txt"
grep -q '0x140  SteeringWheelAngle = -12.5 deg | SteeringRate = 0 deg/s$' "$out/physical.txt"
grep -q '0x3E0  BatteryMuxSel = Cell voltages | CellVoltageMin = 10 V | CellVoltageMax = 0 V$' "$out/physical.txt"
grep -q '0x7FF  01-02$' "$out/physical.txt"
cp "$out/demo_can.json" "$out/nosource.json"
if "$tool" trace decode "$out/p.log" --db "$out/nosource.json" --physical 2>"$out/err"; then
    echo "physical decode without a source"; exit 1
fi
grep -q 'name the DBC or LDF with --source FILE' "$out/err"
"$tool" trace decode "$out/p.log" --db "$out/nosource.json" --physical --source "$assets/demo_can.dbc" > "$out/named.txt"
cmp -s "$out/physical.txt" "$out/named.txt"

# Errors a user can act on, with a non-zero exit.
printf 'BO_ 100 X: notanumber Node\n' > "$out/bad.dbc"
if "$tool" db inspect "$out/bad.dbc" 2>"$out/err"; then echo "malformed DBC accepted"; exit 1; fi
grep -q 'bad.dbc' "$out/err"
if "$tool" db inspect "$out/missing.dbc" 2>"$out/err"; then echo "missing file accepted"; exit 1; fi
grep -q 'cannot read' "$out/err"
if "$tool" db inspect "$out/err" 2>/dev/null; then echo "unknown kind accepted"; exit 1; fi
echo "db tool: ok"
