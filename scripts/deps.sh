#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Idempotent: apt is only touched when something is missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    libssl-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    python3-can python3-cryptography python3-canmatrix python3-lxml
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev libserialport-dev
    xvfb xauth fonts-dejavu-core
    qtkeychain-qt6-dev libmosquitto-dev mosquitto mosquitto-clients
    g++-mingw-w64-x86-64 ccache
)
# Wanted but not required: Wine runs the Windows plugin test (about 700 MB installed, under a
# minute to install); the test reports itself skipped without it.
optional=(wine64)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

missing_optional=()
for p in "${optional[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing_optional+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
    echo "deps: installing ${missing[*]}" >&2
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ ${#missing_optional[@]} -gt 0 ]; then
    echo "deps: installing (optional) ${missing_optional[*]}" >&2
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing_optional[@]}" \
        >/dev/null || echo "deps: ${missing_optional[*]} not installed; their tests will be skipped" >&2
fi
