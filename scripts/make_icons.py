#!/usr/bin/python3
"""Draws the app bar's action icons (1x and @2x PNG) into app/images/icons. Plain Python, no
imaging library. Each icon is a black glyph on a transparent ground: the application tints it
with the theme's colour, so one image serves both themes and the connected state.

Glyphs are drawn on a 24-unit grid from strokes (round-capped segments and arcs, width 2) and
filled shapes, and antialiased by 4x4 supersampling."""
import math
import os
import struct
import zlib

STROKE = 2.0


def seg(ax, ay, bx, by):
    def d(x, y):
        dx, dy = bx - ax, by - ay
        t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
        t = max(0.0, min(1.0, t))
        return math.hypot(x - ax - t * dx, y - ay - t * dy)
    return ("stroke", d)


def poly(points, closed=False):
    pts = points + ([points[0]] if closed else [])
    return [seg(*pts[i], *pts[i + 1]) for i in range(len(pts) - 1)]


def arc(cx, cy, r, a0, a1):
    """Angles in degrees, y pointing down (so -90 is straight up), drawn from a0 to a1 > a0."""
    def d(x, y):
        a = math.degrees(math.atan2(y - cy, x - cx))
        while a < a0:
            a += 360
        if a <= a1:
            return abs(math.hypot(x - cx, y - cy) - r)
        ends = [(cx + r * math.cos(math.radians(t)), cy + r * math.sin(math.radians(t)))
                for t in (a0, a1)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends)
    return ("stroke", d)


def disc(cx, cy, r):
    return ("fill", lambda x, y: math.hypot(x - cx, y - cy) <= r)


def triangle(a, b, c):
    def inside(x, y):
        def side(p, q):
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
        s = (side(a, b), side(b, c), side(c, a))
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return ("fill", inside)


def box(x0, y0, x1, y1):
    return ("fill", lambda x, y: x0 <= x <= x1 and y0 <= y <= y1)


def arrow_head(cx, cy, r, angle, forward):
    """A filled head at the arc point of `angle`, pointing along the arc (forward = growing
    angle)."""
    a = math.radians(angle)
    px, py = cx + r * math.cos(a), cy + r * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)
    if not forward:
        tx, ty = -tx, -ty
    nx, ny = math.cos(a), math.sin(a)
    tip = (px + tx * 3.2, py + ty * 3.2)
    return triangle(tip, (px + nx * 3.2, py + ny * 3.2), (px - nx * 3.2, py - ny * 3.2))


ICONS = {
    "chart": poly([(4, 4), (4, 20), (20, 20)]) + poly([(7, 15), (11, 10), (14, 13), (19, 6)]),
    "folder": poly([(3, 6), (9, 6), (11, 8.5), (21, 8.5), (21, 19), (3, 19)], closed=True),
    "usb": [seg(12, 5, 12, 18), triangle((12, 1.5), (9, 6), (15, 6)),
            *poly([(12, 15), (7, 12), (7, 9.5)]), disc(7, 8.5, 1.8),
            *poly([(12, 12.5), (17, 10), (17, 8)]), box(15.4, 5.4, 18.6, 8.6), disc(12, 19.5, 2.4)],
    "wifi": [arc(12, 19, 4.5, -135, -45), arc(12, 19, 9, -135, -45), arc(12, 19, 13.5, -135, -45),
             disc(12, 19, 1.7)],
    "bus": [*poly([(5.5, 3), (18.5, 3), (18.5, 17.5), (5.5, 17.5)], closed=True),
            seg(5.5, 10, 18.5, 10), disc(9, 14, 1.3), disc(15, 14, 1.3),
            seg(8, 18, 8, 21), seg(16, 18, 16, 21)],
    "play": [triangle((7, 4.5), (19.5, 12), (7, 19.5))],
    "sync": [arc(12, 12, 7.5, -160, -25), arrow_head(12, 12, 7.5, -25, True),
             arc(12, 12, 7.5, 20, 155), arrow_head(12, 12, 7.5, 155, True)],
    "channel": [seg(3, 8, 21, 8), seg(3, 16, 21, 16), seg(8, 8, 8, 16), seg(16, 8, 16, 16),
                disc(8, 8, 2.2), disc(16, 16, 2.2)],
    "scheduler": [arc(12, 12, 8.5, -180, 180), seg(12, 12, 12, 6.5), seg(12, 12, 16, 14.5)],
    "refresh": [arc(12, 12, 7.5, -50, 250), arrow_head(12, 12, 7.5, -50, False)],
    "menu": [disc(12, 5, 2.1), disc(12, 12, 2.1), disc(12, 19, 2.1)],
    "bell": [seg(6.5, 17, 6.5, 11), arc(12, 11, 5.5, -180, 0), seg(17.5, 11, 17.5, 17),
             seg(4, 17, 20, 17), disc(12, 20.3, 1.9)],
    "search": [arc(10, 10, 6, -180, 180), seg(14.5, 14.5, 20, 20)],
    "undo": [arc(13, 13, 7, -90, 160), seg(13, 6, 8, 6), triangle((4, 6), (8.5, 2.5), (8.5, 9.5))],
    "message": [*poly([(3, 6), (21, 6), (21, 18), (3, 18)], closed=True),
                *poly([(3, 6), (12, 13), (21, 6)])],
    # The tick of a checked check box, drawn by the style sheet on the accent colour.
    "check": poly([(5, 12.5), (10, 17.5), (19, 7)]),
}

# Glyphs the style sheet draws as they are (no tinting), so they come in both inks too.
WHITE = {"check"}


def png(size, alpha, ink=(0, 0, 0)):
    rows = []
    for y in range(size):
        row = bytearray(b"\x00")
        for x in range(size):
            row += bytes((*ink, alpha[y][x]))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def render(shapes, size, samples=4, ink=(0, 0, 0)):
    scale = 24.0 / size
    half = STROKE / 2
    alpha = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    for kind, f in shapes:
                        if (f(x, y) <= half) if kind == "stroke" else f(x, y):
                            hits += 1
                            break
            row.append(round(255 * hits / samples ** 2))
        alpha.append(row)
    return png(size, alpha, ink)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "images", "icons")
    os.makedirs(out, exist_ok=True)
    for name, shapes in ICONS.items():
        inks = [("", (0, 0, 0))] + ([("_white", (255, 255, 255))] if name in WHITE else [])
        for tint, ink in inks:
            for suffix, size in (("", 24), ("@2x", 48)):
                with open(os.path.join(out, f"{name}{tint}{suffix}.png"), "wb") as f:
                    f.write(render(shapes, size, ink=ink))


if __name__ == "__main__":
    main()
