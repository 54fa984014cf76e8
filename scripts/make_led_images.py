#!/usr/bin/python3
"""Draws the indicator LED images (1x and @2x PNG) into app/images. Plain Python, no imaging
library: a shaded disc with an antialiased edge, a dark rim and a highlight."""
import math
import os
import struct
import zlib

COLOURS = {
    "white": (0xE8, 0xE8, 0xE8),
    "green_light": (0x9C, 0xE6, 0x8A),
    "green": (0x2E, 0xB8, 0x3C),
    "yellow": (0xF5, 0xD9, 0x1E),
    "braun": (0x8B, 0x5A, 0x2B),
    "red": (0xE5, 0x2B, 0x2B),
    "blue": (0x2F, 0x6F, 0xE0),
    "amber": (0xFF, 0xA0, 0x10),
}


def png(width, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, width, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def led(size, rgb):
    rows = []
    c = (size - 1) / 2
    radius = size / 2 - 0.5
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - c, y - c)
            alpha = max(0.0, min(1.0, radius - d + 0.5))
            # Light from the upper left, a darker rim.
            hx, hy = x - c * 0.6, y - c * 0.6
            light = max(0.0, 1.0 - math.hypot(hx, hy) / (radius * 1.1))
            rim = 0.55 if d > radius - size / 16 else 1.0
            px = [min(255, int(ch * rim * (0.75 + 0.25 * light) + 120 * light ** 4)) for ch in rgb]
            row += px + [int(alpha * 255)]
        rows.append(row)
    return png(size, rows)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "images")
    os.makedirs(out, exist_ok=True)
    for name, rgb in COLOURS.items():
        for suffix, size in (("", 24), ("@2x", 48)):
            with open(os.path.join(out, f"led_{name}{suffix}.png"), "wb") as f:
                f.write(led(size, rgb))


if __name__ == "__main__":
    main()
