#!/usr/bin/env python3
"""Writes assets/meshes/bowl.obj: a square paraboloid bowl, N x N quads over
[-R, R]^2 with y = H (x^2 + z^2) / R^2, fronts facing up (counter-clockwise
seen from above, as OBJ files wind them)."""
import sys

N, R, H = 40, 10.0, 6.0
out = sys.argv[1] if len(sys.argv) > 1 else "assets/meshes/bowl.obj"
with open(out, "w") as f:
    f.write("# Paraboloid bowl, %d x %d quads over [-%g, %g]^2, rim height %g at the edge midpoints\n" % (N, N, R, R, H))
    for j in range(N + 1):
        for i in range(N + 1):
            x = -R + 2 * R * i / N
            z = -R + 2 * R * j / N
            y = H * (x * x + z * z) / (R * R)
            f.write("v %.6f %.6f %.6f\n" % (x, y, z))
    v = lambda i, j: j * (N + 1) + i + 1
    for j in range(N):
        for i in range(N):
            f.write("f %d %d %d\n" % (v(i, j), v(i, j + 1), v(i + 1, j)))
            f.write("f %d %d %d\n" % (v(i + 1, j), v(i, j + 1), v(i + 1, j + 1)))
