#!/usr/bin/env python3
"""Writes assets/terrain/hills.png, the height map of the example terrain.

A 128 x 128 picture whose brightness (the mean of red, green and blue) is the
height: a flat valley floor in the middle, rolling hills around it, a long
even slope along +x and a ramp. The three channels are set apart by one step
so the mean has 766 levels instead of 256 and the slopes stay smooth.
Pixel (x, z) of the terrain is picture row 127 - z (rows are stored top first).
"""
import math
import struct
import sys
import zlib

SIZE = 128


def smoothstep(a, b, t):
    t = min(max((t - a) / (b - a), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def height(x, z):
    u, v = x / (SIZE - 1), z / (SIZE - 1)
    # Valley floor at 0.1, hills rising towards the border.
    r = math.hypot(u - 0.45, v - 0.5)
    h = 0.1 + 0.55 * smoothstep(0.28, 0.5, r)
    h += 0.04 * math.sin(2 * math.pi * 2 * u) * math.sin(2 * math.pi * 1.5 * v) * smoothstep(0.2, 0.35, r)
    # An even slope down to the valley along +x, in the strip 0.42 < v < 0.58.
    strip = smoothstep(0.40, 0.44, v) * (1 - smoothstep(0.56, 0.60, v))
    if u > 0.6:
        slope = 0.1 + (u - 0.6) * 1.2
        h = h * (1 - strip) + slope * strip
    # A ramp on the valley floor: rises over 8 nodes, then drops off.
    if 0.22 < u < 0.30 and 0.30 < v < 0.40:
        h += 0.06 * (u - 0.22) / 0.08
    return min(max(h, 0.0), 1.0)


def main(path):
    rows = []
    for row in range(SIZE):
        z = SIZE - 1 - row
        line = bytearray([0])  # filter: none
        for x in range(SIZE):
            total = round(height(x, z) * 765)
            base, extra = divmod(total, 3)
            r = base + (1 if extra > 0 else 0)
            g = base + (1 if extra > 1 else 0)
            line += bytes([r, g, base])
        rows.append(bytes(line))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/terrain/hills.png")
