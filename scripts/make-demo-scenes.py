#!/usr/bin/env python3
# Writes the physics demo scenes (buggy, ...) into assets/scenes. Run from anywhere;
# edit the numbers here, not the scene files.
import json, os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'scenes')


def display(mesh, scale, color, name="Shape", euler=None, pos=None):
    o = {"name": name, **({"scale": scale} if scale else {}), "components": [
        {"type": "host.MeshDisplay", "fields": {"mesh": mesh, "materials": [{"name": "Paint", "color": color}]}}]}
    if euler: o["euler"] = euler
    if pos: o["position"] = pos
    return o


def world(mode, mu, extra=None):
    fields = {"mode": mode, "mu": mu}
    if extra: fields.update(extra)
    return {"name": "World", "components": [{"type": "SV.SVEngine"},
                                            {"type": "SV.SVSurfaceParameters", "fields": fields}]}


def ground(size=120, color=(0.5, 0.58, 0.48, 1), host_shape=False):
    o = {"name": "Ground", "components": [
        {"type": "host.BoxVolume", "fields": {"size": [size, 1, size], "center": [0, -0.5, 0]}},
        {"type": "SV.SVPlaneCollider"}],
        "children": [display("Plane", [size / 10.0, 1, size / 10.0], list(color), name="Floor")]}
    if host_shape:  # solid ground for host-physics bodies, its top a hair under the floor's picture
        o["children"].append({"name": "HostShape", "components": [
            {"type": "host.BoxVolume", "fields": {"size": [size, 1, size], "center": [0, -0.502, 0]}}]})
    return o


def static_box(name, pos, size, color, euler=None, host_shape=False):
    o = {"name": name, "position": pos, "components": [
        {"type": "host.BoxVolume", "fields": {"size": size}},
        {"type": "SV.SVBoxCollider"}],
        "children": [display("Cube", size, color)]}
    if host_shape:  # the same box for host-physics bodies (an engine collider keeps its volume to itself)
        o["children"].append({"name": "HostShape", "components": [{"type": "host.BoxVolume", "fields": {"size": size}}]})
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
               buggy] + ramps + demo_kit()
    write("buggy", objects)


def camera(pos, euler, far=200):
    return {"name": "Main Camera", "tag": "MainCamera", "position": pos, "euler": euler,
            "components": [{"type": "host.Camera", "fields": {"farClipPlane": far}}]}


# --- what every demo scene carries: the mouse hand, the on-screen text the
# hands name things with, and Return to go on to the next demo.
def mouse_hand(force, friction):
    """The hand's pull is not scaled by mass: each scene sets it for its bodies' masses, stiff enough
    to lift them with a small sag (m g / force) and damped, yet stable at the 0.02 s step for the
    lightest (force dt^2 / m and friction dt / m well below 2)."""
    white = [1, 1, 1, 1]
    return {"name": "Mouse Hand", "components": [
        {"type": "SV.SVRayCollider", "fields": {"length": 1000}},
        {"type": "host.LineDisplay", "fields": {"startColor": white, "endColor": white,
                                                 "startWidth": 0.02, "endWidth": 0.02}},
        {"type": "SV.PhysicsHand", "fields": {"force": force, "friction": friction}}]}


def demo_kit(force=60, friction=6):
    return [mouse_hand(force, friction),
            {"name": "On-screen Text", "components": [{"type": "SV.SVGUI"}]},
            {"name": "Scene Switcher", "components": [{"type": "SV.DemoSceneSwitcher"}]}]


def carry_hand(camera_path, distance, up=0.15):
    """A trigger up and to the right of the action, as far from the camera as the action is, so that
    the mouse hand can lift a body into it: it names what is inside it, and button A (key A) makes the
    hand hold it (named in red) or let it go. A small dot marks its centre."""
    return {"name": "Hand", "position": [0.3 * distance, up * distance, distance], "components": [
        {"type": "host.SphereVolume", "fields": {"radius": 0.1 * distance, "isTrigger": True}},
        {"type": "SV.Hand", "fields": {"grabbed": {"ref": camera_path + "/Hand"}}}],
        "children": [display("Sphere", [0.012 * distance] * 3, [1, 0.85, 0.3, 1], name="Marker")]}


def demo_camera(pos, euler, control, hand_distance, far=200, hand_up=0.15):
    """The scene's main camera with one of the demo camera controllers, its pose kept for tools, and a hand."""
    cam = camera(pos, euler, far)
    cam["components"] += [control,
                          {"type": "SV.CameraSavePosRot", "fields": {"position": pos, "eulerAngles": euler}}]
    cam["children"] = [carry_hand(cam["name"], hand_distance, hand_up)]
    return cam


def mouse_camera_control():
    # Editor style: right button turns, middle pans, so the left one stays the mouse hand's.
    return {"type": "SV.MouseCameraControl", "fields": {"controlType": "EditorStyle"}}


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


def sun():
    return {"name": "Sun", "euler": [50, 30, 0], "components": [{"type": "host.Light", "fields": {
        "color": [1, 0.96, 0.9, 1], "intensity": 1.1, "shadows": "Soft", "shadowStrength": 0.6}}]}


def capsule_template(name, color):
    """An inactive engine capsule of box (1, 1, 1): radius 0.5, three spheres carry its collision."""
    def sphere(n):
        return {"name": n, "components": [{"type": "host.SphereVolume", "fields": {"radius": 0.5}},
                                          {"type": "SV.SVSphereCollider"}]}
    def ref(n): return {"ref": name + "/" + n, "component": "SV.SVSphereCollider"}
    return {"name": name, "active": False, "components": [
        {"type": "SV.SVRigidbody"}, {"type": "SV.SVMassBehaviour"},
        {"type": "host.BoxVolume", "fields": {"size": [1, 1, 1]}},
        {"type": "SV.SVCapsuleCollider", "fields": {"showAutoDisabled": True, "sphereZP": ref("ZP"),
                                                    "sphereZ0": ref("Z0"), "sphereZN": ref("ZN")}},
        # Bakes the copy's scale into its box, so the spheres are placed at unit scale.
        {"type": "SV.SVResetScale"}],
        "children": [sphere("ZP"), sphere("Z0"), sphere("ZN"), display("StretchCapsule", None, color)]}


def wheel_template(name):
    """An inactive engine wheel; the box stack sizes r and s from its random scale."""
    return {"name": name, "active": False, "components": [
        {"type": "SV.SVRigidbody"}, {"type": "SV.SVMassBehaviour"},
        {"type": "host.SphereVolume", "fields": {"radius": 0.5}},
        {"type": "SV.SVWheelCollider", "fields": {"r": 0.4, "s": 0.1}}]}


def host_capsule_template(name, color, body=None):
    """An inactive host-physics capsule along z, of the engine capsule's unit size."""
    return {"name": name, "active": False, "components": [
        host_body(body),
        {"type": "host.CapsuleVolume", "fields": {"radius": 0.5, "height": 1, "direction": 2}},
        {"type": "SV.CapsuleHelper"}],
        "children": [display("StretchCapsule", None, color)]}


# --- box stack: boxes, spheres, capsules, compounds and wheels of random size
# thrown onto a pile, engine and host-physics kinds side by side.
def boxstack_scene():
    engine = dict(box=[0.9, 0.55, 0.2, 1], sphere=[0.3, 0.55, 0.95, 1], capsule=[0.9, 0.3, 0.4, 1])
    host = dict(box=[0.55, 0.85, 0.35, 1], sphere=[0.85, 0.35, 0.6, 1], capsule=[0.35, 0.8, 0.8, 1])
    cam = demo_camera([0, 2.6, -5.5], [18, 0, 0], mouse_camera_control(), 5.6)
    # A little rolling resistance, so that spheres and wheels come to rest on the flat ground.
    objects = [world(["Approx1_1", "Approx1_2", "Rolling"], 0.8, {"rho": 0.02}), ground(40, host_shape=True), sun(), cam,
               # Reset scale: a compound's parts must be at unit scale when the body sums their masses.
               template("BoxTemplate", "box", engine["box"], reset_scale=True),
               template("SphereTemplate", "sphere", engine["sphere"], reset_scale=True),
               capsule_template("CapsuleTemplate", engine["capsule"]),
               wheel_template("WheelTemplate"),
               host_template("HostBoxTemplate", "box", host["box"]),
               # The host has no rolling resistance: a stronger angular drag stands in
               # for it, so a small host sphere or capsule does not roll off the ground.
               host_template("HostSphereTemplate", "sphere", host["sphere"], {"angularDrag": 0.5}),
               host_capsule_template("HostCapsuleTemplate", host["capsule"], {"angularDrag": 0.5}),
               {"name": "BoxStack", "components": [{"type": "SV.demo_boxstack", "fields": {
                   "box": {"ref": "BoxTemplate"}, "hostBox": {"ref": "HostBoxTemplate"},
                   "sphere": {"ref": "SphereTemplate"}, "hostSphere": {"ref": "HostSphereTemplate"},
                   "capsule": {"ref": "CapsuleTemplate"}, "hostCapsule": {"ref": "HostCapsuleTemplate"},
                   "wheel": {"ref": "WheelTemplate"}, "spawnPoint": {"ref": "BoxStack/SpawnPoint"},
                   "randomPos": 1}}],
                "children": [{"name": "SpawnPoint", "position": [0, 2.5, 0]}]}] + demo_kit(4, 0.04)
    write("demo_boxstack", objects)


# --- chain: ten spheres on ball joints rising diagonally, the last one shaken.
def chain_scene():
    objects = [world(["Approx1_1", "Approx1_2"], 1), ground(40),
               # Arrows (or A/D, W/S) pan the side view along x and up and down.
               demo_camera([4.2, 2.4, -2.2], [18, -35, 0], {"type": "SV.FlyCamera2D", "fields": {
                   "normalMoveSpeed": 2, "moveLimitsX": [1, 7], "moveLimitsY": [0.8, 5]}}, 4.6),
               template("SphereTemplate", "sphere", [0.3, 0.55, 0.95, 1], reset_scale=True),
               {"name": "Chain", "components": [{"type": "SV.demo_chain", "fields": {
                   "sphere": {"ref": "SphereTemplate"}, "numSpheres": 10}}]}] + demo_kit()
    write("demo_chain", objects)


# --- friction: a 10 x 10 grid of blocks, push growing along x, mass along z.
def friction_scene():
    objects = [world(["Approx1_1", "Approx1_2"], 1), ground(40),
               # Arrows scroll over the grid, the wheel raises and lowers the view.
               demo_camera([2.4, 4.6, -1.6], [58, 0, 0], {"type": "SV.RTSCamera", "fields": {
                   "sensitivity": 4, "moveLimitsX": [0, 4.4], "scrollLimitsY": [2, 9], "moveLimitsZ": [-4, 2.5]}}, 5.8,
                   hand_up=0.35),  # the steep view: higher in the picture, to stay clear of the ground
               template("BlockTemplate", "box", [0.85, 0.6, 0.25, 1],
                        {"computeMode": "ValueIsFinalMass", "value": 0.2}),
               {"name": "Friction", "components": [{"type": "SV.demo_friction", "fields": {
                   "box": {"ref": "BlockTemplate"}}}]}] + demo_kit()
    write("demo_friction", objects)


def host_body(fields=None):
    return {"type": "host.HostBody", "fields": fields} if fields else {"type": "host.HostBody"}


def host_template(name, kind, color, body=None):
    """An inactive host-physics body (Bullet through the host) of the same unit shapes."""
    if kind == "box":
        shape, look = {"type": "host.BoxVolume", "fields": {"size": [1, 1, 1]}}, display("Cube", [1, 1, 1], color)
    else:
        shape, look = {"type": "host.SphereVolume", "fields": {"radius": 0.5}}, display("Sphere", [1, 1, 1], color)
    return {"name": name, "active": False, "components": [host_body(body), shape], "children": [look]}


# --- basket: engine and host bodies dropped into an open box on the ground.
def basket_scene():
    wall = [0.45, 0.4, 0.35, 1]
    cx, cz, w, h, t = 0.0, 3.4, 2.0, 0.8, 0.1
    parts = [static_box("Floor", [cx, t / 2, cz], [w, t, w], wall, host_shape=True),
             static_box("WallNorth", [cx, h / 2, cz + w / 2], [w, h, t], wall, host_shape=True),
             static_box("WallSouth", [cx, h / 2, cz - w / 2], [w, h, t], wall, host_shape=True),
             static_box("WallEast", [cx + w / 2, h / 2, cz], [t, h, w], wall, host_shape=True),
             static_box("WallWest", [cx - w / 2, h / 2, cz], [t, h, w], wall, host_shape=True)]
    basket = {"name": "Basket", "children": parts}
    objects = [world(["Approx1_1", "Approx1_2"], 0.6), ground(40),
               # Mouse look within limits that start at the designed view; Fire1 (left button or
               # Control) casts through the corner pixel, meets the ground and puts the camera back.
               demo_camera([0, 5.5, -3.0], [40, 0, 0], {"type": "SV.MTPCamera", "fields": {
                   "sensitivity": 40, "offset": [0, 5.5, -3.0], "rotationLimitsX": [-20, 20],
                   "rotationLimitsY": [40, 60], "limitXRotation": True, "limitYRotation": True}}, 8.2), basket,
               template("BoxTemplate", "box", [0.9, 0.55, 0.2, 1]),
               template("SphereTemplate", "sphere", [0.3, 0.55, 0.95, 1]),
               host_template("HostBoxTemplate", "box", [0.55, 0.85, 0.35, 1]),
               host_template("HostSphereTemplate", "sphere", [0.85, 0.35, 0.6, 1]),
               {"name": "Spawned", "components": [{"type": "SV.demo_basket", "fields": {
                   "box": {"ref": "BoxTemplate"}, "sphere": {"ref": "SphereTemplate"},
                   "hostBox": {"ref": "HostBoxTemplate"}, "hostSphere": {"ref": "HostSphereTemplate"}}}]}] + demo_kit(0.5, 0.05)
    write("demo_basket", objects)


if __name__ == "__main__":
    basket_scene()
    boxstack_scene()
    buggy_scene()
    chain_scene()
    friction_scene()
