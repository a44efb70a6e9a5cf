#!/usr/bin/env python3
# Writes the joint example scenes into assets/scenes (run from anywhere).
import json, math, os
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'scenes')

def world(iters=None):
    eng = {"type": "SV.SVEngine"}
    if iters: eng["fields"] = {"numIterations": iters}
    return {"name": "World", "components": [eng, {"type": "SV.SVSurfaceParameters", "fields": {"mode": ["Approx1_1", "Approx1_2"], "mu": 1}}]}

def ground():
    return {"name": "Ground", "components": [
        {"type": "host.BoxVolume", "fields": {"size": [40, 1, 40], "center": [0, -0.5, 0]}},
        {"type": "SV.SVPlaneCollider"}],
        "children": [{"name": "Floor", "scale": [4.0, 1, 4.0], "components": [
            {"type": "host.MeshDisplay", "fields": {"mesh": "Plane", "materials": [{"name": "Paint", "color": [0.55, 0.6, 0.55, 1]}]}}]}]}

def display(mesh, scale, color, name="Shape", euler=None, pos=None):
    o = {"name": name, "scale": scale, "components": [
        {"type": "host.MeshDisplay", "fields": {"mesh": mesh, "materials": [{"name": "Paint", "color": color}]}}]}
    if euler: o["euler"] = euler
    if pos: o["position"] = pos
    return o

def box(name, pos, size, mass, color, euler=None, extra=None, children=None, rb=None):
    o = {"name": name, "position": pos, "components": [
        {"type": "SV.SVRigidbody", **({"fields": rb} if rb else {})},
        {"type": "SV.SVMassBehaviour", "fields": {"computeMode": "ValueIsFinalMass", "value": mass}},
        {"type": "host.BoxVolume", "fields": {"size": size}},
        {"type": "SV.SVBoxCollider"}],
        "children": [display("Cube", size, color)] + (children or [])}
    if euler: o["euler"] = euler
    if extra: o["components"] += extra
    return o

def sphere(name, pos, r, mass, color, extra=None, children=None, rb=None):
    o = {"name": name, "position": pos, "components": [
        {"type": "SV.SVRigidbody", **({"fields": rb} if rb else {})},
        {"type": "SV.SVMassBehaviour", "fields": {"computeMode": "ValueIsFinalMass", "value": mass}},
        {"type": "host.SphereVolume", "fields": {"radius": r}},
        {"type": "SV.SVSphereCollider", "fields": {"radius": r}}],
        "children": [display("Sphere", [2 * r] * 3, color)] + (children or [])}
    if extra: o["components"] += extra
    return o

def ref(path): return {"ref": path, "component": "SV.SVRigidbody"}

def joint(name, pos, jtype, fields, euler=None):
    o = {"name": name, "position": pos, "components": [{"type": jtype, "fields": fields}]}
    if euler: o["euler"] = euler
    return o

def camera(pos, euler):
    return {"name": "Main Camera", "tag": "MainCamera", "position": pos, "euler": euler,
            "components": [{"type": "host.Camera"}]}

def write(name, objects):
    with open(os.path.join(OUT, name + ".scene.json"), "w") as f:
        json.dump({"objects": objects}, f, indent=2)
        f.write("\n")

ORANGE = [0.9, 0.5, 0.2, 1]; BLUE = [0.25, 0.45, 0.85, 1]; GREY = [0.5, 0.5, 0.52, 1]; RED = [0.85, 0.25, 0.2, 1]; GREEN = [0.3, 0.7, 0.35, 1]; DARK = [0.15, 0.15, 0.17, 1]

# A wheel spun up by its motor: a one-body hinge about z, 180 degrees per second.
write("hingemotor", [world(), ground(),
    joint("Axle", [0, 2, 0], "SV.SVHinge", {"body1": ref("Wheel"), "axis": "Z", "limot": {"vel": 180, "fmax": 5}}),
    box("Wheel", [0, 2, 0], [1.6, 1.6, 0.2], 2, ORANGE, rb={"autoDisable": {"enabled": False}},
        children=[display("Cube", [0.2, 0.7, 0.22], DARK, name="Spoke", pos=[0, 0.4, 0])])])

# A door on a vertical hinge beside a static post, pushed open, bouncing
# between its stops.
write("hingedoor", [world(), ground(),
    {"name": "Post", "position": [0, 1.1, 0], "components": [
        {"type": "host.BoxVolume", "fields": {"size": [0.2, 2.2, 0.2]}}, {"type": "SV.SVBoxCollider"}],
     "children": [display("Cube", [0.2, 2.2, 0.2], GREY)]},
    joint("Hinge", [0.15, 1.1, 0], "SV.SVHinge", {"body1": ref("Door"), "axis": "Y",
        "limot": {"lostop": -80, "histop": 80, "bounce": 0.6}}),
    box("Door", [0.77, 1.1, 0], [1.2, 2.0, 0.08], 5, BLUE,
        rb={"velocities": {"current": {"linear": [0, 0, -1.86], "angular": [0, 3, 0]}}, "autoDisable": {"enabled": False}})])

# A lift: a platform on a vertical slider with stops, its motor carrying a loose box up.
write("sliderlift", [world(), ground(),
    joint("Rail", [0, 1.0, 0], "SV.SVSlider", {"body1": ref("Platform"), "axis": "Y",
        "limot": {"lostop": -0.6, "histop": 1.5, "vel": 0.6, "fmax": 400}}),
    box("Platform", [0, 1.0, 0], [2, 0.2, 2], 10, GREY, rb={"autoDisable": {"enabled": False}}),
    box("Cargo", [0, 1.6, 0], [0.8, 0.8, 0.8], 2, ORANGE)])

# A buggy: a chassis on four sprung hinge-2 wheels; the front pair steered
# to its 25 degree stop, the rear pair driven by spin motors.
h, k, d = 0.02, 300.0, 15.0
serp, scfm = h * k / (h * k + d), 1 / (h * k + d)
objs = [world(), ground(), box("Chassis", [0, 0.8, 0], [1.6, 0.3, 2.6], 10, BLUE, rb={"autoDisable": {"enabled": False}})]
for i, (x, z) in enumerate([(-1.0, 1.1), (1.0, 1.1), (-1.0, -1.1), (1.0, -1.1)]):
    front = z > 0
    name = ("Front" if front else "Rear") + ("Left" if x < 0 else "Right")
    objs.append(sphere("Wheel" + name, [x, 0.4, z], 0.4, 1, DARK, rb={"autoDisable": {"enabled": False}},
                       children=[display("Cube", [0.1, 0.82, 0.1], ORANGE, name="Mark")]))
    steer = {"lostop": -25, "histop": 25, "vel": 15, "fmax": 20} if front else {"lostop": 0, "histop": 0}
    spin = {} if front else {"vel": -300, "fmax": 3}
    objs.append(joint("Suspension" + name, [x, 0.4, z], "SV.SVHinge2", {
        "body0": ref("Chassis"), "body1": ref("Wheel" + name),
        "limot0": steer, "limot1": spin, "susp_erp": round(serp, 6), "susp_cfm": round(scfm, 6)}))
write("hinge2buggy", objs)

# A trolley on two fixed rear wheels and a trailing caster (hinge-3), pushed sideways.
objs = [world(), ground(),
        box("Trolley", [0, 0.55, 0], [1.2, 0.15, 2.0], 4, GREEN,
            rb={"velocities": {"current": {"linear": [1.5, 0, 1.0]}}, "autoDisable": {"enabled": False}})]
for x in (-0.7, 0.7):
    n = "Left" if x < 0 else "Right"
    objs.append(sphere("RearWheel" + n, [x, 0.3, -0.8], 0.3, 0.5, DARK))
    objs.append(joint("RearAxle" + n, [x, 0.3, -0.8], "SV.SVHinge", {"body0": ref("Trolley"), "body1": ref("RearWheel" + n), "axis": "X"}))
objs.append(sphere("Caster", [0, 0.25, 0.6], 0.25, 0.4, DARK, children=[display("Cube", [0.06, 0.52, 0.06], ORANGE, name="Mark")]))
objs.append(joint("CasterSwivel", [0, 0.25, 0.9], "SV.SVHinge3", {"body0": ref("Trolley"), "body1": ref("Caster"),
    "susp_erp": round(0.02 * 2000 / (0.02 * 2000 + 40), 6), "susp_cfm": round(1 / (0.02 * 2000 + 40), 6)}))
write("hinge3caster", objs)

# A drive shaft: an input shaft driven by a hinge motor passes its spin through a
# universal joint (third axis locked) to an output shaft bent by 30 degrees.
b = math.radians(30)
out_c = [math.sin(b) * 1.0, 1.5, math.cos(b) * 1.0]
write("universalshaft", [world(), ground(),
    box("InputShaft", [0, 1.5, -1.0], [0.15, 0.15, 2.0], 1, ORANGE, rb={"autoDisable": {"enabled": False}},
        children=[display("Cube", [0.5, 0.05, 0.05], DARK, name="Fin", pos=[0, 0, -0.8])]),
    joint("Drive", [0, 1.5, -1.0], "SV.SVHinge", {"body1": ref("InputShaft"), "axis": "Z", "limot": {"vel": 120, "fmax": 50}}),
    box("OutputShaft", out_c, [0.15, 0.15, 2.0], 1, BLUE, euler=[0, 30, 0], rb={"autoDisable": {"enabled": False}},
        children=[display("Cube", [0.5, 0.05, 0.05], DARK, name="Fin", pos=[0, 0, 0.8])]),
    joint("Bearing", out_c, "SV.SVHinge", {"body1": ref("OutputShaft"), "axis": "Z", "limot": {"fmax": 0.3}}, euler=[0, 30, 0]),
    joint("Cross", [0, 1.5, 0], "SV.SVUniversal", {"body1": ref("InputShaft"), "body0": ref("OutputShaft"),
        "limot2": {"lostop": 0, "histop": 0}})])

# A rope of twelve beads on distance joints (high limit only), tied to a hook
# and released at 45 degrees.
objs = [world(), ground(), {"name": "Hook", "position": [0, 5, 0]}]
n, s = 12, 0.35
c45 = math.sqrt(0.5)
for i in range(n):
    objs.append(sphere("Bead%d" % i, [round(s * (i + 1) * c45, 6), round(5 - s * (i + 1) * c45, 6), 0], 0.1, 0.1, ORANGE if i < n - 1 else RED))
    fields = {"body1": ref("Bead%d" % i), "targetDistance": s, "lowLimit": False}
    if i == 0: fields["endPoint0"] = {"ref": "Hook"}
    else: fields["body0"] = ref("Bead%d" % (i - 1))
    objs.append(joint("Rope%d" % i, [round(s * (i + 1) * c45, 6), round(5 - s * (i + 1) * c45, 6), 0], "SV.SVDistance", fields))
write("distancerope", objs)

# A mixed chain hanging from a hinge: ball, universal, slider (sprung by stops),
# distance rod and a weld, link after link, released from the horizontal.
L = 0.6
links = [("Link%d" % i, [L * (i + 0.5), 4, 0]) for i in range(6)]
objs = [world(), ground()]
for i, (nm, p) in enumerate(links):
    objs.append(box(nm, p, [0.5, 0.12, 0.12], 0.5, [0.9 - 0.12 * i, 0.45 + 0.08 * i, 0.25 + 0.1 * i, 1]))
objs.append(joint("Top", [0, 4, 0], "SV.SVHinge", {"body1": ref("Link0"), "axis": "Z"}))
kinds = [("SV.SVBall", {}), ("SV.SVUniversal", {"axis0_": "Y", "axis1_": "Z", "limot2": {"lostop": 0, "histop": 0}}),
         ("SV.SVSlider", {"axis": "X", "limot": {"lostop": -0.05, "histop": 0.05}}),
         ("SV.SVDistance", {"targetDistance": L}), ("SV.SVFixed", {})]
for i, (t, extra) in enumerate(kinds):
    f = {"body0": ref("Link%d" % i), "body1": ref("Link%d" % (i + 1))}
    f.update(extra)
    objs.append(joint("Joint%d%s" % (i + 1, t.split('.SV')[1]), [L * (i + 1), 4, 0], t, f))
write("mixedchain", objs)
