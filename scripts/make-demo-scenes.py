#!/usr/bin/env python3
# Writes the physics demo scenes (buggy, ...) into assets/scenes. Run from anywhere;
# edit the numbers here, not the scene files.
import json, os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'scenes')


def display(mesh, scale, color, name="Shape", euler=None, pos=None):
    o = {"name": name, "scale": scale, "components": [
        {"type": "host.MeshDisplay", "fields": {"mesh": mesh, "materials": [{"name": "Paint", "color": color}]}}]}
    if euler: o["euler"] = euler
    if pos: o["position"] = pos
    return o


def world(mode, mu, extra=None):
    fields = {"mode": mode, "mu": mu}
    if extra: fields.update(extra)
    return {"name": "World", "components": [{"type": "SV.SVEngine"},
                                            {"type": "SV.SVSurfaceParameters", "fields": fields}]}


def ground(size=120, color=(0.5, 0.58, 0.48, 1)):
    return {"name": "Ground", "components": [
        {"type": "host.BoxVolume", "fields": {"size": [size, 1, size], "center": [0, -0.5, 0]}},
        {"type": "SV.SVPlaneCollider"}],
        "children": [display("Plane", [size / 10.0, 1, size / 10.0], list(color), name="Floor")]}


def static_box(name, pos, size, color, euler=None):
    o = {"name": name, "position": pos, "components": [
        {"type": "host.BoxVolume", "fields": {"size": size}},
        {"type": "SV.SVBoxCollider"}],
        "children": [display("Cube", size, color)]}
    if euler: o["euler"] = euler
    return o


def body(mass, rb=None):
    return [{"type": "SV.SVRigidbody", **({"fields": rb} if rb else {})},
            {"type": "SV.SVMassBehaviour", "fields": {"computeMode": "ValueIsFinalMass", "value": mass}}]


def rb_ref(path): return {"ref": path, "component": "SV.SVRigidbody"}


def write(name, objects):
    with open(os.path.join(OUT, name + ".scene.json"), "w") as f:
        json.dump({"objects": objects}, f, indent=2)
        f.write("\n")


# --- buggy: chassis on four wheel bodies, one hinge-2 per wheel, on flat ground with ramps.
# Forward is +z: the up arrow spins the wheels positively about +x (the joints' local right).
BUGGY = dict(chassis=[1.2, 0.3, 2.0], chassis_mass=2.0, chassis_y=0.7,
             wheel_r=0.3, wheel_s=0.1, wheel_mass=0.3, track=0.8, base=0.75,
             spring=400.0, damping=20.0)


def buggy_scene():
    b = BUGGY
    R = b["wheel_r"] + b["wheel_s"]
    no_sleep = {"autoDisable": {"enabled": False}}
    chassis = {"name": "Chassis", "position": [0, b["chassis_y"], 0],
               "components": body(b["chassis_mass"], no_sleep) + [
                   {"type": "host.BoxVolume", "fields": {"size": b["chassis"]}},
                   {"type": "SV.SVBoxCollider"}],
               "children": [display("Cube", b["chassis"], [0.9, 0.45, 0.15, 1]),
                            display("Cube", [0.8, 0.25, 0.6], [0.2, 0.2, 0.25, 1], name="Seat",
                                    pos=[0, 0.27, -0.2])]}
    parts = [chassis]
    corners = [("FrontLeft", -1, 1), ("FrontRight", 1, 1), ("RearLeft", -1, -1), ("RearRight", 1, -1)]
    for name, sx, sz in corners:
        pos = [sx * b["track"], R, sz * b["base"]]
        parts.append({"name": "Wheel" + name, "position": pos, "euler": [0, 90, 0],
                      "components": body(b["wheel_mass"], no_sleep) + [
                          {"type": "host.SphereVolume", "fields": {"radius": R}},
                          {"type": "SV.SVWheelCollider", "fields": {"r": b["wheel_r"], "s": b["wheel_s"]}}]})
        hinge_fields = {"body0": rb_ref("Buggy/Chassis"), "body1": rb_ref("Buggy/Wheel" + name)}
        if sz < 0: hinge_fields["limot0"] = {"lostop": 0, "histop": 0}  # rear wheels do not steer
        parts.append({"name": "Suspension" + name, "position": pos, "components": [
            {"type": "SV.SVHinge2", "fields": hinge_fields}]})

    def hinge(name): return {"ref": "Buggy/Suspension" + name, "component": "SV.SVHinge2"}

    def cam(path): return {"ref": path, "component": "host.Camera"}

    buggy = {"name": "Buggy", "components": [{"type": "SV.Buggy1", "fields": {
        "cameras": [cam("Chase Camera"), cam("Side Camera"), cam("High Camera")],
        "chassis": rb_ref("Buggy/Chassis"),
        "steeringWheels": [hinge("FrontLeft"), hinge("FrontRight")],
        "drivingWheels": [hinge(n) for n, _, _ in corners],
        "spring": b["spring"], "damping": b["damping"]}}],
        "children": parts}

    def camera(name, pos, tag=None):
        o = {"name": name, "position": pos, "components": [
            {"type": "host.Camera", "fields": {"farClipPlane": 500}},
            {"type": "SV.FollowBuggy", "fields": {"buggy": {"ref": "Buggy/Chassis"}}}]}
        if tag: o["tag"] = tag
        return o

    ramps = [static_box("Ramp1", [0, 0.25, 24], [4, 0.5, 6], [0.75, 0.7, 0.6, 1], euler=[-8, 0, 0]),
             static_box("Ramp2", [-10, 0.35, 34], [5, 0.5, 8], [0.75, 0.7, 0.6, 1], euler=[-12, 20, 0]),
             static_box("Ramp3", [10, 0.3, 38], [6, 0.5, 7], [0.75, 0.7, 0.6, 1], euler=[-10, -15, 0]),
             static_box("Bump", [0, 0.05, 48], [8, 0.3, 1.5], [0.6, 0.55, 0.5, 1])]
    objects = [world(["Approx1_1", "Approx1_2", "FDir1"], 1.5), ground(),
               camera("Chase Camera", [4, 3, -7], tag="MainCamera"),
               camera("Side Camera", [12, 2, 8]),
               camera("High Camera", [0, 25, -15]),
               buggy] + ramps
    write("buggy", objects)


def camera(pos, euler, far=200):
    return {"name": "Main Camera", "tag": "MainCamera", "position": pos, "euler": euler,
            "components": [{"type": "host.Camera", "fields": {"farClipPlane": far}}]}


def template(name, kind, color, mass_fields=None, reset_scale=False):
    """An inactive engine body the demos clone: a unit box or a sphere of radius 0.5."""
    if kind == "box":
        shape = [{"type": "host.BoxVolume", "fields": {"size": [1, 1, 1]}}, {"type": "SV.SVBoxCollider"}]
        look = display("Cube", [1, 1, 1], color)
    else:
        shape = [{"type": "host.SphereVolume", "fields": {"radius": 0.5}}, {"type": "SV.SVSphereCollider"}]
        look = display("Sphere", [1, 1, 1], color)
    mass = {"type": "SV.SVMassBehaviour", **({"fields": mass_fields} if mass_fields else {})}
    o = {"name": name, "active": False, "components": [{"type": "SV.SVRigidbody"}, mass] + shape, "children": [look]}
    if reset_scale:
        # Bakes the copy's scale into its volume and its own display mesh (joint anchors need unit scale).
        o["components"] += look["components"] + [{"type": "SV.SVResetScale"}]
        o["children"] = []
    return o


# --- chain: ten spheres on ball joints rising diagonally, the last one shaken.
def chain_scene():
    objects = [world(["Approx1_1", "Approx1_2"], 1), ground(40),
               camera([4.2, 2.4, -2.2], [18, -35, 0]),
               template("SphereTemplate", "sphere", [0.3, 0.55, 0.95, 1], reset_scale=True),
               {"name": "Chain", "components": [{"type": "SV.demo_chain", "fields": {
                   "sphere": {"ref": "SphereTemplate"}, "numSpheres": 10}}]}]
    write("demo_chain", objects)


# --- friction: a 10 x 10 grid of blocks, push growing along x, mass along z.
def friction_scene():
    objects = [world(["Approx1_1", "Approx1_2"], 1), ground(40),
               camera([2.4, 4.6, -1.6], [58, 0, 0]),
               template("BlockTemplate", "box", [0.85, 0.6, 0.25, 1],
                        {"computeMode": "ValueIsFinalMass", "value": 0.2}),
               {"name": "Friction", "components": [{"type": "SV.demo_friction", "fields": {
                   "box": {"ref": "BlockTemplate"}}}]}]
    write("demo_friction", objects)


if __name__ == "__main__":
    buggy_scene()
    chain_scene()
    friction_scene()
