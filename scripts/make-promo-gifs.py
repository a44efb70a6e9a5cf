#!/usr/bin/env python3
"""Writes the example promotion feed and its animated GIFs to assets/promo/.

The pictures are drawn here (a badge per app with a moving stripe) and
encoded without compression tables: short LZW runs of 9-bit codes with a
clear code before the code width would grow, which every decoder reads.
"""
import math
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "promo")


def lzw_uncompressed(indices):
    clear, end = 256, 257
    codes = []
    for i, index in enumerate(indices):
        if i % 100 == 0:
            codes.append(clear)
        codes.append(index)
    codes.append(end)
    out, bits, count = bytearray(), 0, 0
    for code in codes:
        bits |= code << count
        count += 9
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray([8])  # minimum code size
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes(blocks)


def write_gif(path, width, height, palette, frames, delay_cs):
    palette = list(palette) + [(0, 0, 0)] * (256 - len(palette))
    data = bytearray(b"GIF89a")
    data += width.to_bytes(2, "little") + height.to_bytes(2, "little") + bytes([0xF7, 0, 0])
    for r, g, b in palette:
        data += bytes([r, g, b])
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for frame in frames:
        # Kept in place, colour 0 transparent (the badge's rounded corners).
        data += b"\x21\xF9\x04" + bytes([(1 << 2) | 1]) + delay_cs.to_bytes(2, "little") + b"\x00\x00"
        data += b"\x2C" + (0).to_bytes(2, "little") * 2 + width.to_bytes(2, "little") + height.to_bytes(2, "little")
        data += b"\x00" + lzw_uncompressed(frame)
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


def badge_frames(size, base, accent, count):
    """A rounded badge in its colour with a diagonal light sweeping across."""
    frames = []
    r = size * 0.18
    for n in range(count):
        sweep = -size + (3 * size) * n / count
        pixels = []
        for y in range(size):
            for x in range(size):
                dx = max(r - x, x - (size - 1 - r), 0)
                dy = max(r - y, y - (size - 1 - r), 0)
                if dx * dx + dy * dy > r * r:
                    pixels.append(0)  # background
                    continue
                ring = (x - size / 2) ** 2 + (y - size / 2) ** 2
                if ring < (size * 0.22) ** 2:
                    pixels.append(3)  # the round emblem
                elif abs((x + y) - sweep - size / 2) < size * 0.12:
                    pixels.append(2)  # the light
                else:
                    pixels.append(1)
        frames.append(pixels)
    return frames


APPS = [  # record name, app, colours
    ("Quit", "Harbour Racer", "com.solvane.harbourracer", (38, 110, 210), (255, 210, 60)),
    ("Complete", "Block Tower", "com.solvane.blocktower", (220, 90, 40), (255, 240, 200)),
    ("Fail", "Rope Swing", "com.solvane.ropeswing", (60, 170, 90), (240, 255, 240)),
    ("Pause", "Marble Maze", "com.solvane.marblemaze", (150, 70, 200), (255, 220, 255)),
    ("Main Menu", "Truck Trials", "com.solvane.trucktrials", (230, 60, 90), (255, 230, 120)),
    ("Extra", "Kite Flyer", "com.solvane.kiteflyer", (20, 160, 180), (230, 255, 255)),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    records = []
    for i, (slot, title, package, base, accent) in enumerate(APPS):
        light = tuple(min(255, int(c * 0.55 + 255 * 0.45)) for c in base)
        palette = [(12, 14, 24), base, light, accent]
        name = package.split(".")[-1] + ".gif"
        write_gif(os.path.join(OUT, name), 64, 64, palette, badge_frames(64, base, accent, 8), 8)
        records.append(
            f'{{"app_id": "{i + 1}", "app_name": "{slot}", "app_gif": "http:\\/\\/127.0.0.1:PORT\\/{name}", '
            f'"app_package": "{package}", "app_owner": "Solvane Games"}}')
    with open(os.path.join(OUT, "feed.txt"), "w") as f:
        f.write('{"apps": [\n  ' + ",\n  ".join(records) + "\n]}\n")
    print("wrote", os.path.relpath(OUT, ROOT))


if __name__ == "__main__":
    main()
