#!/usr/bin/env python3
"""Writes assets/scenes/diagnostics.scene.json: every debug aid of the engine at once.

- boxes dropped from different heights that go to sleep one by one and turn
  yellow (ShowAutodisabled), announced by event lines of the on-screen text;
- a tumbling box with its three axes (SVDrawDirection) and a cross at its
  position (SVDrawPosition), drawn while the world's drawPhysics is on;
- a ball hanging from a rope (SVDistance) drawn as a line (DrawSVDistance);
- a box of the host's own physics that turns grey when the host lets it sleep
  (ShowHostSleeping);
- the overlay (SVDebugOverlay) writing the world's counts and the profiler's
  lines through SVGUI.

    python3 scripts/make-diagnostics-scene.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "scenes", "diagnostics.scene.json")


def comp(kind, **fields):
    c = {"type": kind}
    if fields:
        c["fields"] = fields
    return c


def paint(mesh, color, scale=(1, 1, 1)):
    return {"name": "Shape", "scale": list(scale),
            "components": [comp("host.MeshDisplay", mesh=mesh,
                                materials=[{"name": "Paint", "color": list(color)}])]}


def engine_box(name, position, size=(1, 1, 1), color=(0.25, 0.55, 0.85, 1), euler=None, extra=()):
    o = {"name": name, "position": list(position),
         "components": [comp("SV.SVRigidbody"), comp("SV.SVMassBehaviour", value=1),
                        comp("host.BoxVolume", size=list(size)), comp("SV.SVBoxCollider"),
                        comp("SV.ShowAutodisabled"), *extra],
         "children": [paint("Cube", color, size)]}
    if euler:
        o["euler"] = list(euler)
    return o


objects = [
    {"name": "World", "components": [comp("SV.SVEngine", drawPhysics=True),
                                     comp("SV.SVSurfaceParameters", mode=["Approx1_1", "Approx1_2"], mu=1)]},
    {"name": "Diagnostics", "components": [comp("SV.SVGUI"), comp("SV.SVProfiler"),
                                           comp("SV.SVDebugOverlay", profileWindow=0.5)]},
    {"name": "Ground", "components": [comp("host.BoxVolume", size=[40, 1, 40], center=[0, -0.5, 0]),
                                      comp("SV.SVPlaneCollider")],
     "children": [{"name": "Floor", "scale": [3, 1, 3],
                   "components": [comp("host.MeshDisplay", mesh="Plane",
                                       materials=[{"name": "Paint", "color": [0.55, 0.6, 0.55, 1]}])]}]},
    # The host's own physics needs a solid floor of its own: the engine's
    # volumes are triggers.
    {"name": "HostGround", "position": [4, -0.5, 0],
     "components": [comp("host.BoxVolume", size=[3, 1, 3])]},
]

# Boxes that land and go to sleep one after the other.
for i, height in enumerate([0.5, 1.5, 2.6, 3.8]):
    objects.append(engine_box(f"Box {i + 1}", (-3 + 1.5 * i, height, 2.5)))

# A tumbling box with its axes and position drawn.
axes = [comp("SV.SVDrawDirection", axis=a, size=1.6) for a in ("X", "Y", "Z")]
objects.append(engine_box("Tumbler", (0, 2.5, -0.5), color=(0.85, 0.5, 0.25, 1),
                          euler=[25, 15, 40],
                          extra=(*axes, comp("SV.SVDrawPosition", size=0.9, color=[1, 1, 1, 1]))))

# A ball on a rope 2 long, hung from a fixed point, started off to one side.
objects.append({"name": "RopeTop", "position": [-4, 4.5, -1],
                "components": [comp("SV.SVDrawPosition", size=0.15, color=[1, 0.3, 0.3, 1])]})
objects.append({"name": "Bob", "position": [-2.4, 3.3, -1],
                "components": [comp("SV.SVRigidbody"), comp("SV.SVMassBehaviour", value=1),
                               comp("host.SphereVolume", radius=0.3), comp("SV.SVSphereCollider"),
                               comp("SV.ShowAutodisabled")],
                "children": [paint("Sphere", (0.9, 0.3, 0.35, 1), (0.6, 0.6, 0.6))]})
objects.append({"name": "Rope", "position": [-4, 4.5, -1],
                "components": [comp("SV.SVDistance", body1={"ref": "Bob"}, endPoint0={"ref": "RopeTop"},
                                    targetDistance=2, lowLimit=False, highLimit=True),
                               comp("host.LineDisplay", startColor=[0.95, 0.9, 0.6, 1],
                                    endColor=[0.95, 0.9, 0.6, 1], startWidth=0.04, endWidth=0.04),
                               comp("SV.DrawSVDistance")]})

# A box of the host's own physics, grey once it sleeps.
objects.append({"name": "HostBox", "position": [4, 2, 0],
                "components": [comp("host.BoxVolume", size=[1, 1, 1]), comp("host.HostBody"),
                               comp("host.MeshDisplay", mesh="Cube",
                                    materials=[{"name": "Paint", "color": [0.3, 0.75, 0.45, 1]}]),
                               comp("SV.ShowHostSleeping")]})

with open(OUT, "w") as f:
    json.dump({"objects": objects}, f, indent=2)
    f.write("\n")
print("wrote", OUT)
