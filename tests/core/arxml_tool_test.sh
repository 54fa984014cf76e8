#!/usr/bin/env bash
# brenox-tool db convert on ARXML files through the bundled converter: round trips of the demo
# database and two real databases, a two-bus file, a damaged file, a missing converter and
# missing Python modules.
set -euo pipefail
tool=$1
fixtures=$2
data=$3
repo=$4
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
py=/usr/bin/python3

# The large fixtures are exported from the real databases at run time (see make.sh).
bash "$fixtures/make.sh" "$out" --real "$data" >/dev/null

same() {  # source DBC, ARXML: the database files agree on messages and signals
    mkdir -p "$out/src" "$out/arxml"
    "$tool" db convert "$1" -o "$out/src" > "$out/src.path"
    "$tool" db convert "$2" -o "$out/arxml" > "$out/arxml.path"
    [ "$(wc -l < "$out/arxml.path")" = 1 ]
    "$tool" db show "$(cat "$out/src.path")" > "$out/a.json"
    "$tool" db show "$(cat "$out/arxml.path")" > "$out/b.json"
    $py "$here/arxml_compare.py" "$out/a.json" "$out/b.json"
}
same "$repo/sim/assets/demo_can.dbc" "$fixtures/demo_can.arxml"
same "$data/dbc/ford_lincoln_base_pt.dbc" "$out/ford_lincoln_base_pt.arxml"
same "$data/dbc/FORD_CADS_64.dbc" "$out/FORD_CADS_64.arxml"

# Two buses: one database each, each with its own frames only.
mkdir "$out/two"
"$tool" db convert "$fixtures/twobus.arxml" -o "$out/two" > "$out/two.txt"
printf '%s\n' "$out/two/twobus_Body.json" "$out/two/twobus_Diag.json" | cmp - "$out/two.txt"
"$tool" db show "$out/two/twobus_Diag.json" > "$out/diag.json"
$py - "$out/diag.json" <<'PY'
import json, sys
db = json.load(open(sys.argv[1]))
assert db["obj_id"] == [2015, 2024], db["obj_id"]
assert db["Signals_Values_Map"]["ResponseCode"]["17"] == "serviceNotSupported"
PY

# Failures: the converter's message with the user's path, exit 1, nothing written.
expect_error() {  # expected text, command...
    local want=$1; shift
    if "$@" 2> "$out/err" > "$out/stdout"; then echo "succeeded: $*"; exit 1; fi
    grep -qF -- "$want" "$out/err" || { echo "got: $(cat "$out/err")"; exit 1; }
    [ ! -s "$out/stdout" ]
}
expect_error "$fixtures/damaged.arxml: convert: cannot read $fixtures/damaged.arxml: Premature end of data" \
    "$tool" db convert "$fixtures/damaged.arxml" -o "$out/bad"
[ ! -e "$out/bad" ]
BRENOX_ARXML_CONVERTER=$out/none expect_error "no ARXML converter found (looked in $out/none)" \
    "$tool" db convert "$fixtures/demo_can.arxml" -o "$out/bad"
# The converter without its Python modules says what to install.
cat > "$out/nomodules" <<SH
#!/bin/sh
exec $py -c "import sys; sys.modules['canmatrix'] = None; sys.argv = ['convert_linux'] + sys.argv[1:]; exec(open('$repo/tools/arxml/convert_linux').read())" "\$@"
SH
chmod +x "$out/nomodules"
BRENOX_ARXML_CONVERTER=$out/nomodules expect_error "apt install python3-canmatrix python3-lxml" \
    "$tool" db convert "$fixtures/demo_can.arxml" -o "$out/bad"
echo ok
