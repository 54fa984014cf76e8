#!/usr/bin/env bash
# Builds Brenox and runs its main job. Until the application window exists this shows the
# core at work: the enveloped frames of the commands that open a connection to the box.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brenox-tool
for cmd in "START_SENDINGchannel0" "SEND_BRENOX_CONFIG" "RESET_COMMAND"; do
    echo "$cmd"
    build/default/tools/brenox-tool envelope "$cmd"
done
