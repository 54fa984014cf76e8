#!/usr/bin/env bash
# brenox-tool db convert under bad input and failing output: an error and a non-zero exit, and
# the database file already there stays as it was.
set -euo pipefail
tool=$1
assets=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# A good database that no failed convert may touch.
mkdir "$out/db"
cp "$assets/demo_can.dbc" "$out/car.dbc"
"$tool" db convert "$out/car.dbc" -o "$out/db" > /dev/null
cp "$out/db/car.json" "$out/good.json"

fails() {  # expected message, command...
    local want=$1; shift
    if "$@" > "$out/stdout" 2> "$out/err"; then echo "exit 0: $*"; exit 1; fi
    grep -qF -- "$want" "$out/err" || { echo "want '$want', got: $(head -c 400 "$out/err")"; exit 1; }
    [ ! -s "$out/stdout" ] || { echo "printed a result: $(cat "$out/stdout")"; exit 1; }
    cmp -s "$out/db/car.json" "$out/good.json" || { echo "database changed by: $*"; exit 1; }
}

# A source that cannot be read: a folder named like the database.
mkdir -p "$out/src/car.dbc"
fails "cannot read $out/src/car.dbc" "$tool" db convert "$out/src/car.dbc" -o "$out/db"

# The database file cannot be written: a folder sits where it goes.
mkdir -p "$out/blocked/car.json"
fails "not a regular file" "$tool" db convert "$out/car.dbc" -o "$out/blocked"

# Numbers that do not fit are refused with their line; long tokens are cut in the message.
dbc() {  # name, message line
    printf 'VERSION ""\n\nBU_: A\n\n%s\n SG_ S : 0|8@1+ (1,0) [0|255] "" A\n' "$2" > "$out/$1.dbc"
}
dbc car "BO_ 4294967296 Big: 8 A"
fails 'line 5: message identifier out of range "4294967296"' "$tool" db convert "$out/car.dbc" -o "$out/db"
dbc car "BO_ 100 Long: 4096 A"
fails 'line 5: message length "4096" out of range' "$tool" db convert "$out/car.dbc" -o "$out/db"
dbc car "BO_ $(head -c 1000000 /dev/zero | tr '\0' '7') Huge: 8 A"
fails '(1000000 characters)' "$tool" db convert "$out/car.dbc" -o "$out/db"
[ "$(wc -c < "$out/err")" -lt 400 ] || { echo "message of $(wc -c < "$out/err") bytes"; exit 1; }

# LIN: identifiers, lengths and sizes beyond the bus, with the line of the file.
sed 's/^\( *[A-Za-z_0-9]* *: *\)0x[0-9a-fA-F]*\( *, *[A-Za-z_0-9]* *, *[0-9]* *{\)/\10x100\2/' \
    "$assets/demo_lin.ldf" > "$out/bad_id.ldf"
! cmp -s "$assets/demo_lin.ldf" "$out/bad_id.ldf"
line=$(grep -n '0x100 *,' "$out/bad_id.ldf" | head -1 | cut -d: -f1)
if "$tool" db convert "$out/bad_id.ldf" -o "$out/lin" 2> "$out/err"; then echo "LDF id 0x100 accepted"; exit 1; fi
grep -q "line $line: frame identifier out of range (0 to 255)" "$out/err" || { cat "$out/err"; exit 1; }
echo ok
