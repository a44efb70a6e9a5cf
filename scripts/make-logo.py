#!/usr/bin/env python3
"""Draws the Solvane logo and writes it as the engine's embedded resource.

Output: engine/debug/resources/SV.Logo.SolvaneEngineLogo1.raw, 1024 x 645
pixels of 8-bit RGB triples, rows from top to bottom, and a PNG copy for the
docs (docs/images/solvane-logo.png). Everything is drawn here from signed
distances (a box stack, a ball and the word SOLVANE in a rounded stroke
font), so the picture has no outside source. Standard library only.

    python3 scripts/make-logo.py
"""
import math
import os
import struct
import zlib

W, H = 1024, 645
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RAW = os.path.join(ROOT, "engine", "debug", "resources", "SV.Logo.SolvaneEngineLogo1.raw")
PNG = os.path.join(ROOT, "docs", "images", "solvane-logo.png")

img = [[0.0, 0.0, 0.0] for _ in range(W * H)]

# Background: navy, a little lighter at the top.
for y in range(H):
    f = y / (H - 1)
    c = (24 - 12 * f, 36 - 18 * f, 62 - 26 * f)
    row = y * W
    for x in range(W):
        img[row + x] = list(c)


def paint(bbox, dist, color):
    """Blends color where the signed distance is negative, anti-aliased over one pixel."""
    x0, y0, x1, y1 = (int(math.floor(bbox[0])), int(math.floor(bbox[1])),
                      int(math.ceil(bbox[2])), int(math.ceil(bbox[3])))
    for y in range(max(0, y0), min(H, y1 + 1)):
        for x in range(max(0, x0), min(W, x1 + 1)):
            d = dist(x + 0.5, y + 0.5)
            a = 0.5 - d
            if a <= 0.0:
                continue
            a = min(1.0, a)
            p = img[y * W + x]
            for k in range(3):
                p[k] += (color[k] - p[k]) * a


def segment(ax, ay, bx, by, radius, color):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy

    def dist(px, py):
        t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
        qx, qy = ax + dx * t - px, ay + dy * t - py
        return math.sqrt(qx * qx + qy * qy) - radius

    paint((min(ax, bx) - radius - 1, min(ay, by) - radius - 1,
           max(ax, bx) + radius + 1, max(ay, by) + radius + 1), dist, color)


def polyline(points, radius, color):
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        segment(ax, ay, bx, by, radius, color)


def arc(cx, cy, rx, ry, a0, a1, radius, color, steps=28):
    """Elliptic arc, angles in degrees, 90 at the top (y grows downwards)."""
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    polyline(pts, radius, color)


def disc(cx, cy, r, color):
    paint((cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1),
          lambda px, py: math.hypot(px - cx, py - cy) - r, color)


def box(cx, cy, hw, hh, angle_deg, corner, color):
    """Rounded box turned by angle (degrees, clockwise on screen)."""
    c, s = math.cos(math.radians(angle_deg)), math.sin(math.radians(angle_deg))
    ex, ey = hw - corner, hh - corner

    def dist(px, py):
        dx, dy = px - cx, py - cy
        lx, ly = abs(c * dx + s * dy) - ex, abs(-s * dx + c * dy) - ey
        out = math.hypot(max(lx, 0.0), max(ly, 0.0))
        return out + min(max(lx, ly), 0.0) - corner

    r = math.hypot(hw, hh) + 1
    paint((cx - r, cy - r, cx + r, cy + r), dist, color)


# Emblem: a ground line, two boxes with a third tipped on top, and a ball.
TEAL, TEAL_LIGHT = (43, 179, 163), (92, 214, 196)
ORANGE, ORANGE_LIGHT = (242, 140, 40), (255, 196, 120)
GROUND = (120, 140, 172)
segment(292, 334, 732, 334, 4, GROUND)
box(402, 279, 50, 50, 0, 10, TEAL)
box(522, 279, 50, 50, 0, 10, TEAL)
box(466, 175, 50, 50, -12, 10, TEAL_LIGHT)
disc(664, 279, 51, ORANGE)
disc(648, 262, 16, ORANGE_LIGHT)

# The word, in a rounded stroke font: each letter in a 110 x 150 cell.
WHITE = (240, 244, 250)
T = 13  # half the stroke width
LW, LH, GAP = 110, 150, 20
top = 392
left = (W - (7 * LW + 6 * GAP)) // 2


def letter(ch, x0):
    L, R, Tp, B = x0 + T, x0 + LW - T, top + T, top + LH - T
    M, cx = (Tp + B) / 2, (x0 + x0 + LW) / 2
    rx = (R - L) / 2
    if ch == "S":
        arc(cx, (Tp + M) / 2, rx, (M - Tp) / 2, 25, 270, T, WHITE)
        arc(cx, (M + B) / 2, rx, (B - M) / 2, 90, -155, T, WHITE)
    elif ch == "O":
        arc(cx, M, rx, (B - Tp) / 2, 0, 360, T, WHITE, steps=48)
    elif ch == "L":
        polyline([(L, Tp), (L, B), (R, B)], T, WHITE)
    elif ch == "V":
        polyline([(L, Tp), (cx, B), (R, Tp)], T, WHITE)
    elif ch == "A":
        polyline([(L, B), (cx, Tp), (R, B)], T, WHITE)
        yb = Tp + (B - Tp) * 0.64
        f = (yb - Tp) / (B - Tp)
        segment(cx - (cx - L) * f, yb, cx + (R - cx) * f, yb, T, WHITE)
    elif ch == "N":
        polyline([(L, B), (L, Tp), (R, B), (R, Tp)], T, WHITE)
    elif ch == "E":
        polyline([(R, Tp), (L, Tp), (L, B), (R, B)], T, WHITE)
        segment(L, M, R - 14, M, T, WHITE)


for i, ch in enumerate("SOLVANE"):
    letter(ch, left + i * (LW + GAP))

# An orange rule under the word.
segment(392, 584, 632, 584, 5, ORANGE)

data = bytearray(W * H * 3)
for i, p in enumerate(img):
    for k in range(3):
        data[i * 3 + k] = max(0, min(255, int(round(p[k]))))

os.makedirs(os.path.dirname(RAW), exist_ok=True)
with open(RAW, "wb") as f:
    f.write(data)


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


rows = b"".join(b"\x00" + bytes(data[y * W * 3:(y + 1) * W * 3]) for y in range(H))
os.makedirs(os.path.dirname(PNG), exist_ok=True)
with open(PNG, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
    f.write(png_chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)))
    f.write(png_chunk(b"IDAT", zlib.compress(rows, 9)))
    f.write(png_chunk(b"IEND", b""))
print("wrote", RAW, "and", PNG)
