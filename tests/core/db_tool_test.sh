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

# A trace decoded with the converted database: fields as the cards show them, raw for unknowns.
printf '(1700000000.000100) can0 0C9#0C80003C01000000\n(1700000000.010100) can0 7FF#0102\n' > "$out/t.log"
"$tool" trace decode "$out/t.log" --db "$out/demo_can.json" > "$out/decoded.txt"
grep -q '0xC9 .*EngineState:    Idle' "$out/decoded.txt"
grep -q '0x7FF  01-02$' "$out/decoded.txt"
[ "$(wc -l < "$out/decoded.txt")" -eq 2 ]

# Errors a user can act on, with a non-zero exit.
printf 'BO_ 100 X: notanumber Node\n' > "$out/bad.dbc"
if "$tool" db inspect "$out/bad.dbc" 2>"$out/err"; then echo "malformed DBC accepted"; exit 1; fi
grep -q 'bad.dbc' "$out/err"
if "$tool" db inspect "$out/missing.dbc" 2>"$out/err"; then echo "missing file accepted"; exit 1; fi
grep -q 'cannot read' "$out/err"
if "$tool" db inspect "$out/err" 2>/dev/null; then echo "unknown kind accepted"; exit 1; fi
echo "db tool: ok"
