#!/usr/bin/env python3
"""Writes a scene of N unit boxes spawned into one spot above a ground plane,
the worst case of overlapping bodies: every box touches every other.

    bench/make-overlap-scene.py N OUT.scene.json [--max-contacts K] [--max-depenetration S]
"""
import json
import sys


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    count, out = int(args[0]), args[1]
    world = {}
    if "--max-contacts" in args:
        world["maxContactsPerPass"] = int(args[args.index("--max-contacts") + 1])
    if "--max-depenetration" in args:
        world["maxDepenetrationSpeed"] = float(args[args.index("--max-depenetration") + 1])
    objects = [
        {"name": "World", "components": [
            {"type": "SV.SVEngine", "fields": world},
            {"type": "SV.SVSurfaceParameters", "fields": {"mode": ["Approx1_1", "Approx1_2"], "mu": 0.5}}]},
        {"name": "Ground", "components": [
            {"type": "host.BoxVolume", "fields": {"size": [40, 1, 40], "center": [0, -0.5, 0]}},
            {"type": "SV.SVPlaneCollider"}]},
    ]
    for i in range(count):
        objects.append({"name": "Box%d" % i, "position": [0, 2, 0], "components": [
            {"type": "SV.SVRigidbody"},
            {"type": "SV.SVMassBehaviour", "fields": {"value": 1}},
            {"type": "host.BoxVolume", "fields": {"size": [1, 1, 1]}},
            {"type": "SV.SVBoxCollider"}]})
    with open(out, "w") as f:
        json.dump({"objects": objects}, f)


if __name__ == "__main__":
    main()
