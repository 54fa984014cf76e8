#!/bin/bash
# Seed corpora for db_file_fuzz (encrypted files, default password) and db_json_fuzz (their JSON).
#   tests/fuzz/db_file_seeds.sh build/fuzz/tools/brenox-tool /tmp/db-corpus
# then: build/fuzz/tests/fuzz/db_file_fuzz /tmp/db-corpus/file   (db_json_fuzz .../json)
set -euo pipefail
tool=$1
out=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out/file" "$out/json"
for f in "$src/sim/assets/demo_can.dbc" "$src/sim/assets/demo_lin.ldf"; do
    env -u BRENOX_DB_PASSWORD "$tool" db convert "$f" -o "$out/file" >/dev/null
done
cp "$src/tests/fixtures/db/door.json.aes" "$out/file/door.aes"
for f in "$out/file"/*; do
    env -u BRENOX_DB_PASSWORD "$tool" db show "$f" >"$out/json/$(basename "$f").json"
done
cp "$src/tests/fixtures/db/can_view.json" "$out/json/"
