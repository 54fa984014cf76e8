#!/usr/bin/env bash
# Time of an ARXML import on the command line for the largest fixture (the Ford powertrain
# database exported to ARXML, about 10 MB): bash bench/arxml_convert.sh [BUILD_DIR]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/default}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$repo/tests/fixtures/arxml/make.sh" "$out" --real "$repo/../shared/data" >/dev/null
arxml=$out/ford_lincoln_base_pt.arxml
echo "fixture: $(du -h "$arxml" | cut -f1) $(basename "$arxml")"
start=$(date +%s.%N)
"$build/tools/convert_linux" -s "$arxml" "$out/conv.dbc" >/dev/null
mid=$(date +%s.%N)
"$build/tools/brenox-tool" db convert "$arxml" -o "$out/db" >/dev/null
end=$(date +%s.%N)
awk -v a="$start" -v b="$mid" 'BEGIN { printf "converter alone: %.2f s\n", b - a }'
awk -v a="$mid" -v b="$end" 'BEGIN { printf "brenox-tool db convert (converter + database file): %.2f s\n", b - a }'
