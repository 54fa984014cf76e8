"""Trace interchange with python-can: files python-can writes are converted by brenox-tool, and
the files brenox-tool writes are read back by python-can with the same frames.

usage: trace_python_can.py BRENOX_TOOL
"""
import os
import subprocess
import sys
import tempfile
import time

import can

TOOL = sys.argv[1]
T0 = 1700000000.0

MESSAGES = [
    can.Message(timestamp=T0 + 0.000100, arbitration_id=0x123, is_extended_id=False,
                data=bytes.fromhex("1122334455667788"), channel=0, is_rx=True),
    can.Message(timestamp=T0 + 0.002000, arbitration_id=0x1ABCDEF0, is_extended_id=True,
                data=bytes(range(12)), is_fd=True, bitrate_switch=True, channel=1, is_rx=False),
    can.Message(timestamp=T0 + 0.002500, arbitration_id=0x5, is_extended_id=True,
                data=b"\xde\xad", channel=0, is_rx=True),
    can.Message(timestamp=T0 + 0.010000, arbitration_id=0x7FF, is_extended_id=False,
                data=b"", channel=1, is_rx=True),
    can.Message(timestamp=T0 + 1.250001, arbitration_id=0x3C5, is_extended_id=False,
                data=bytes(range(64)), is_fd=True, bitrate_switch=False,
                error_state_indicator=True, channel=0, is_rx=True),
]


def channel_number(ch):
    if isinstance(ch, int):
        return ch
    return int(str(ch).lstrip("vcan").lstrip("can"))


def key(msg, base):
    return (round(msg.timestamp - base, 6), msg.arbitration_id, msg.is_extended_id, msg.is_fd,
            msg.bitrate_switch, msg.error_state_indicator, bytes(msg.data),
            channel_number(msg.channel), msg.is_rx)


def expected(relative):
    return [key(m, T0 if relative else 0) for m in MESSAGES]


def read(path, relative):
    if path.endswith(".asc"):
        # Absolute: python-can adds the trigger block's date, read in local time (UTC here).
        reader = can.ASCReader(path, relative_timestamp=relative)
    else:
        reader = can.CanutilsLogReader(path)
    msgs = list(reader)
    base = msgs[0].timestamp - (MESSAGES[0].timestamp - T0) if relative else 0
    return [key(m, base) for m in msgs]


def write(path):
    writer = can.ASCWriter(path) if path.endswith(".asc") else can.CanutilsLogWriter(path)
    for m in MESSAGES:
        writer.on_message_received(m)
    writer.stop()


def convert(src, dst):
    subprocess.run([TOOL, "trace", "convert", src, dst], check=True, capture_output=True)


def check(name, got, want):
    if got != want:
        print(f"{name}: frames differ")
        for g, w in zip(got, want):
            print(" got ", g, "\n want", w)
        print(f" got {len(got)} frames, want {len(want)}")
        return False
    return True


def main():
    # Dates in ASC files are read and written as UTC by brenox-tool, in local time by python-can.
    os.environ["TZ"] = "UTC"
    time.tzset()
    ok = True
    with tempfile.TemporaryDirectory() as d:
        py_log, py_asc = os.path.join(d, "py.log"), os.path.join(d, "py.asc")
        write(py_log)
        write(py_asc)
        # python-can's own round trip is the reference for what its readers return.
        ok &= check("python-can log itself", read(py_log, False), expected(False))

        for src, dst, relative in [(py_log, "ours.asc", True), (py_asc, "ours.log", True),
                                   (py_log, "ours_again.log", False),
                                   (py_log, "ours_absolute.asc", False)]:
            out = os.path.join(d, dst)
            convert(src, out)
            ok &= check(f"{os.path.basename(src)} -> {dst}", read(out, relative),
                        expected(relative))

        bad = os.path.join(d, "bad.log")
        with open(bad, "w") as f:
            f.write("(1.000000) can0 123#11\n(2.000000) can0 123#1\n")
        r = subprocess.run([TOOL, "trace", "convert", bad, os.path.join(d, "x.asc")],
                           capture_output=True, text=True)
        if r.returncode == 0 or "line 2" not in r.stderr:
            print("malformed line not reported:", r.returncode, r.stderr)
            ok = False
    print("ok" if ok else "FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
