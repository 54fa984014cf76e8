#!/usr/bin/env bash
# Regenerates docs/home-{light,dark}.png and docs/cards-{light,dark}.png: Brenox under Xvfb
# against the box simulator on loopback. The cards shots take a taller window, so that the message
# cards below the icon panel show whole without scrolling the left column.
# docs/demo-{light,dark}.png show what scripts/demo.sh shows: the demo database with only the
# gateway simulated by the box, so the other nodes' values move, about ten seconds in.
# docs/trace-{light,dark}.png show the trace sheet beside the cards in a wide window.
# docs/diag-{services,coding,drawer}-{light,dark}.png: the diagnose screens, grabbed from the real
# widgets by the diagnostics test (offscreen) against the simulator's ECU.
# docs/{charts,chart-full,dashboard}-{light,dark}.png: the chart page, its full-screen view and the
# dashboard, grabbed by the charts test (offscreen) against the simulator.
# docs/preferences-{light,dark}.png and docs/update-dialog-{light,dark}.png: the preferences page
# and the update offer, with docs/reset-confirm-* and docs/settings-import-* (the reset's and an
# import's confirmations), grabbed by the maintenance test (offscreen).
# docs/link-lost-{light,dark}.png: the home page right after the box dropped the link, grabbed by
# the box link test (offscreen) against the simulator.
# Arguments choose among home, cards, trace, demo, diag, charts, maint and link (default: all).
set -euo pipefail
wanted=" ${*:-home cards trace demo diag charts maint link} "
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target brenox zurazazur-sim brenox-tool -j 2
build=build/default
if [[ $wanted == *" diag "* ]]; then
    cmake --build --preset default --target test_diagnostics -j 2
    mkdir -p docs
    BRENOX_SCREENSHOT_DIR="$(pwd)/docs" QT_QPA_PLATFORM=offscreen \
        "$build/tests/test_diagnostics" screenshots
fi
if [[ $wanted == *" charts "* ]]; then
    cmake --build --preset default --target test_charts -j 2
    mkdir -p docs
    BRENOX_SCREENSHOT_DIR="$(pwd)/docs" QT_QPA_PLATFORM=offscreen \
        "$build/tests/test_charts" screenshots
fi
if [[ $wanted == *" maint "* ]]; then
    cmake --build --preset default --target test_maintenance -j 2
    mkdir -p docs
    BRENOX_SCREENSHOT_DIR="$(pwd)/docs" QT_QPA_PLATFORM=offscreen \
        "$build/tests/test_maintenance" screenshots
fi
if [[ $wanted == *" link "* ]]; then
    cmake --build --preset default --target test_box_link -j 2
    mkdir -p docs
    BRENOX_SCREENSHOT_DIR="$(pwd)/docs" QT_QPA_PLATFORM=offscreen \
        "$build/tests/test_box_link" screenshots
fi
tmp=$(mktemp -d)
# The TCP port a simulator printed to FILE, once it did (up to 5 s).
sim_port() {
    local p=""
    for _ in $(seq 1 50); do
        p=$(sed -n 's/^tcp 127\.0\.0\.1://p' "$1")
        [ -n "$p" ] && break
        sleep 0.1
    done
    echo "$p"
}
"$build/sim/zurazazur-sim" --port 0 --rate 300 --dbc sim/assets/demo_can.dbc >"$tmp/sim.out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null || true; wait $sim_pid 2>/dev/null || true; rm -rf "$tmp"' EXIT
port=$(sim_port "$tmp/sim.out")
mkdir -p "$tmp/w/Brenox_data" docs
for shot in home:1200x720 cards:1200x1000 trace:1500x900; do
    name=${shot%:*}
    size=${shot#*:}
    width=${size%x*}
    height=${size#*x}
    [[ $wanted == *" $name "* ]] || continue
    for theme in light dark; do
        printf '{"CONNECTION_TYPE":1,"autoconnectBo":true,"VALIDE_IP_PREF_TAG":"127.0.0.1","APPL_WORK_LOCAL_PATH":"%s","APPL_THEME":"%s","contextwidth":%s,"contextHeigth":%s}' \
            "$tmp/w/Brenox_data" "$theme" "$width" "$height" >"$tmp/s-$name-$theme.json"
        timeout 30 xvfb-run -a -s "-screen 0 1600x1100x24" "$build/app/brenox" \
            --settings "$tmp/s-$name-$theme.json" --port "$port" --screenshot "docs/$name-$theme.png"
    done
done

[[ $wanted == *" demo "* ]] || exit 0
# --screenshot fires 3.5 s after the home page shows; these are taken from the X screen instead,
# after ten seconds of traffic.
cat >"$tmp/xgrab.py" <<'PY'
"""Saves the largest window shown on the X display as a PNG: xgrab.py OUT.png."""
import ctypes, struct, sys, zlib

C = ctypes
x = C.CDLL("libX11.so.6")
x.XOpenDisplay.restype = C.c_void_p
x.XOpenDisplay.argtypes = [C.c_char_p]
x.XDefaultRootWindow.restype = C.c_ulong
x.XDefaultRootWindow.argtypes = [C.c_void_p]
x.XQueryTree.argtypes = [C.c_void_p, C.c_ulong, C.POINTER(C.c_ulong), C.POINTER(C.c_ulong),
                         C.POINTER(C.POINTER(C.c_ulong)), C.POINTER(C.c_uint)]


class Attributes(C.Structure):  # XWindowAttributes
    _fields_ = [("x", C.c_int), ("y", C.c_int), ("width", C.c_int), ("height", C.c_int),
                ("border_width", C.c_int), ("depth", C.c_int), ("visual", C.c_void_p),
                ("root", C.c_ulong), ("class_", C.c_int), ("bit_gravity", C.c_int),
                ("win_gravity", C.c_int), ("backing_store", C.c_int),
                ("backing_planes", C.c_ulong), ("backing_pixel", C.c_ulong),
                ("save_under", C.c_int), ("colormap", C.c_ulong), ("map_installed", C.c_int),
                ("map_state", C.c_int), ("all_event_masks", C.c_long),
                ("your_event_mask", C.c_long), ("do_not_propagate_mask", C.c_long),
                ("override_redirect", C.c_int), ("screen", C.c_void_p)]


class Image(C.Structure):  # the leading fields of XImage
    _fields_ = [("width", C.c_int), ("height", C.c_int), ("xoffset", C.c_int),
                ("format", C.c_int), ("data", C.POINTER(C.c_ubyte)), ("byte_order", C.c_int),
                ("bitmap_unit", C.c_int), ("bitmap_bit_order", C.c_int),
                ("bitmap_pad", C.c_int), ("depth", C.c_int), ("bytes_per_line", C.c_int),
                ("bits_per_pixel", C.c_int)]


x.XGetWindowAttributes.argtypes = [C.c_void_p, C.c_ulong, C.POINTER(Attributes)]
x.XGetImage.restype = C.POINTER(Image)
x.XGetImage.argtypes = [C.c_void_p, C.c_ulong, C.c_int, C.c_int, C.c_uint, C.c_uint, C.c_ulong,
                        C.c_int]

display = x.XOpenDisplay(None)
if not display:
    sys.exit("xgrab: no display")
root = x.XDefaultRootWindow(display)
parent, kids, count = C.c_ulong(), C.POINTER(C.c_ulong)(), C.c_uint()
x.XQueryTree(display, root, C.byref(parent), C.byref(parent), C.byref(kids), C.byref(count))
shown = []
for i in range(count.value):
    a = Attributes()
    x.XGetWindowAttributes(display, kids[i], C.byref(a))
    if a.map_state == 2:  # IsViewable
        shown.append((a.width * a.height, a.x, a.y, a.width, a.height))
if not shown:
    sys.exit("xgrab: no window shown")
_, left, top, w, h = max(shown)
image = x.XGetImage(display, root, left, top, w, h, 0xFFFFFFFF, 2).contents  # ZPixmap
if image.bits_per_pixel != 32:
    sys.exit("xgrab: %d bits per pixel" % image.bits_per_pixel)
pixels = C.string_at(image.data, image.bytes_per_line * h)
rows = bytearray()
for y in range(h):
    bgrx = pixels[y * image.bytes_per_line:y * image.bytes_per_line + 4 * w]
    rgb = bytearray(3 * w)
    rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
    rows += b"\0" + rgb


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
print("screenshot %s" % sys.argv[1])
PY

demo_work="$tmp/demo/Brenox_data"
demo_files="$demo_work/localFiles/Brenox_data"
"$build/tools/brenox-tool" db convert sim/assets/demo_can.dbc --nodes none,Gateway=1 \
    -o "$demo_files" >/dev/null
"$build/sim/zurazazur-sim" --port 0 --seed 1 --dbc sim/assets/demo_can.dbc >"$tmp/demo-sim.out" &
demo_sim=$!
trap 'kill $sim_pid $demo_sim 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT
demo_port=$(sim_port "$tmp/demo-sim.out")
for theme in light dark; do
    printf '{"CONNECTION_TYPE":1,"autoconnectBo":true,"VALIDE_IP_PREF_TAG":"127.0.0.1","APPL_WORK_LOCAL_PATH":"%s","APPL_LOCALPATH":"%s","CAN/LIN":"CAN Variant","CAN_CHANNEL":"channel0","CAN_DATABASES":["demo_can"],"CAN_DATABASES_SELECTED ":"demo_can","APPL_THEME":"%s","contextwidth":1200,"contextHeigth":1000}' \
        "$demo_work" "$demo_files" "$theme" >"$tmp/s-demo-$theme.json"
    timeout 60 xvfb-run -a -s "-screen 0 1200x1000x24" bash -c \
        '"$0" --settings "$1" --port "$2" & app=$!; sleep 10; python3 "$3" "$4"; kill $app; wait $app || true' \
        "$build/app/brenox" "$tmp/s-demo-$theme.json" "$demo_port" "$tmp/xgrab.py" "docs/demo-$theme.png"
done
