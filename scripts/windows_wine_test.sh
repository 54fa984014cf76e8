#!/usr/bin/env bash
# Runs our host program, cross-built for Windows, under Wine: it loads hidlink_plugin.dll, registers
# it and asks for the platform version over the "hidlink" channel.
#   scripts/windows_wine_test.sh [cross build dir, default build/mingw]
# Exits 77 (a skipped test) when Wine or the cross build is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/mingw}

wine=$(command -v wine64 || true)
if [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; fi
if [ -z "$wine" ]; then
    echo "skipped: wine64 is not installed (Debian package wine64)"
    exit 77
fi
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=$(command -v wineserver || true)

plugin_dir=$build/plugin
if [ ! -f "$plugin_dir/hidlink_host.exe" ] || [ ! -f "$plugin_dir/hidlink_plugin.dll" ]; then
    echo "skipped: no Windows cross build in $build (scripts/windows_cross_build.sh makes it)"
    exit 77
fi

# The prefix is made on the first run (some seconds) and kept beside the cross build.
export WINEPREFIX=$build/wine-prefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_server() { if [ -n "$server" ]; then "$server" -k 2>/dev/null || true; "$server" -w 2>/dev/null || true; fi; }
if [ ! -f "$WINEPREFIX/user.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1 || true
fi
stop_server

# Wine answers version queries as the Windows it is set to be for each program. One copy of the
# host per setting, its setting written straight into the stopped prefix's registry (Wine's own
# reg tool takes seconds per call); each must get its text through the system's comparison.
settings=("win10=Windows 10+" "win81=Windows 8" "win7=Windows 7" "vista=Windows ")
registry=$WINEPREFIX/user.reg
sed -i '/^\[Software\\\\Wine\\\\AppDefaults\\\\hidlink_host_/,/^$/d' "$registry"
for pair in "${settings[@]}"; do
    setting=${pair%%=*}
    cp "$plugin_dir/hidlink_host.exe" "$plugin_dir/hidlink_host_$setting.exe"
    printf '[Software\\\\Wine\\\\AppDefaults\\\\hidlink_host_%s.exe]\n"Version"="%s"\n\n' \
        "$setting" "$setting" >>"$registry"
done

status=0
for pair in "${settings[@]}"; do
    setting=${pair%%=*}
    echo "== Wine set to $setting"
    # The host loads the DLL from its own folder, as the desktop runner does.
    (cd "$plugin_dir" && "$wine" "hidlink_host_$setting.exe" hidlink_plugin.dll "${pair#*=}") |
        tr -d '\r' || status=1
done
# Stop the prefix's server now rather than leave it lingering after the test.
stop_server
exit $status
