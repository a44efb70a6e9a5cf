#!/usr/bin/env python3
"""Writes the drive's scene file (assets/scenes/Game.scene.json): the eight cars,
the eight tracks with their start markers, the follow camera, the HUD, the
pause, result and loading panels and the on-screen driving controls, in the
menu's style (the helpers and colours of make-game-scenes.py).

Each track is a closed centre line of control points; the game builds the
road, barriers and scenery from them (game.TrackBuilder). This script also
checks every layout: no two parts of a road closer than the road is wide
(except where one passes over the other) and no bend tighter than a car can take.

Run it after changing a layout:  python3 scripts/make-drive-scene.py
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("menu_scenes", os.path.join(HERE, "make-game-scenes.py"))
m = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(m)
obj, comp, ref, place, stretch, sprite, image, panel, label, text = (
    m.obj, m.comp, m.ref, m.place, m.stretch, m.sprite, m.image, m.panel, m.label, m.text)
ACCENT, ACCENT2, GOLD, WHITE, MUTED, DANGER, SHADE, NAVY, CARD = (
    m.ACCENT, m.ACCENT2, m.GOLD, m.WHITE, m.MUTED, m.DANGER, m.SHADE, m.NAVY, m.CARD)

GAME = "GamePlay"  # the object carrying GamePlayScript
ROAD_HALF_WIDTH = 12.0 / 2 + 0.9 + 3.5  # asphalt, curb, run-off (game.TrackBuilder defaults)


def click(argument):
    return [{"target": ref(GAME), "method": "BtnArgs", "argument": argument}]


def button(name, caption, rect, color=ACCENT, size=28, shape="Pill", icon=None, active=True):
    children = []
    if icon:
        children.append(obj(name + "Icon", [stretch(14, 14, 14, 14), image(WHITE, False), sprite(icon)]))
    if caption:
        children.append(label(name + "Label", caption, size, stretch(8, 4, 8, 4)))
    return obj(name, [rect, image(color), sprite(shape),
                      comp("host.Button", onClick=click(name), normalColor=[0.9, 0.9, 0.9, 1],
                           highlightedColor=[1, 1, 1, 1], pressedColor=[0.66, 0.66, 0.66, 1])], children,
               active=active)


def hold_button(name, caption, rect, color, icon=None):
    """A touch-style button of the driving controls: held, not clicked."""
    children = [label(name + "Label", caption, 24, stretch(6, 4, 6, 4), color=WHITE)] if caption else []
    if icon:
        children.insert(0, obj(name + "Icon", [stretch(22, 22, 22, 22), image([1, 1, 1, 0.9], False), sprite(icon)]))
    return obj(name, [rect, image(color), sprite("Circle"),
                      comp("host.Button", normalColor=[0.85, 0.85, 0.85, 0.55], highlightedColor=[1, 1, 1, 0.7],
                           pressedColor=[1, 1, 1, 0.95])], children)


# ---- Tracks ----------------------------------------------------------------
def rounded(points):
    return [[round(x, 2), round(y, 2), round(z, 2)] for x, y, z in points]


def lemniscate(a, n, bridge):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        s, c = math.sin(t), math.cos(t)
        x = a * s / (1 + c * c) * 1.6
        z = a * s * c / (1 + c * c) * 1.9
        y = bridge * (1 - math.cos(t)) / 2
        pts.append((x, y, z))
    # Start on the flat lower pass, a little after the crossing.
    return pts


def ellipse(cx, cz, ax, az, n, wobble=0.0, lobes=3, heights=None):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        r = 1 + wobble * math.sin(lobes * t)
        y = heights(t) if heights else 0.0
        pts.append((cx + ax * r * math.sin(t), y, cz - az * r * math.cos(t)))
    return pts


TRACKS = [
    # 1 Harbour Loop: a long straight into a wide first bend, container stacks all round.
    dict(name="Harbour Loop", scenery="Harbour", seed=11,
         points=[(0, 0, 0), (35, 0, 0), (70, 0, 0), (106, 0, 6), (128, 0, 30), (126, 0, 62), (98, 0, 78),
                 (62, 0, 76), (30, 0, 90), (-2, 0, 108), (-40, 0, 104), (-64, 0, 76), (-64, 0, 36), (-48, 0, 10),
                 (-24, 0, 0)],
         ground=[0.24, 0.42, 0.58, 1], runoff=[0.42, 0.44, 0.46, 1], sky=[0.42, 0.62, 0.88, 1],
         sun=[1.0, 0.96, 0.88, 1], sunEuler=[48, -40, 0], ambient=[0.44, 0.47, 0.52, 1],
         barrierA=[0.95, 0.95, 0.95, 1], barrierB=[0.1, 0.35, 0.85, 1]),
    # 2 Desert Run: long sweepers across the sand.
    dict(name="Desert Run", scenery="Desert", seed=23,
         points=ellipse(0, 110, 190, 110, 16, wobble=0.16, lobes=3),
         ground=[0.80, 0.64, 0.42, 1], runoff=[0.74, 0.58, 0.38, 1], sky=[0.62, 0.72, 0.86, 1],
         sun=[1.0, 0.92, 0.78, 1], sunEuler=[58, 30, 0], ambient=[0.5, 0.46, 0.42, 1],
         barrierA=[0.95, 0.92, 0.86, 1], barrierB=[0.85, 0.45, 0.15, 1]),
    # 3 Neon City: right-angled city blocks at night.
    dict(name="Neon City", scenery="City", seed=37,
         points=[(0, 0, 0), (86, 0, 0), (116, 0, 14), (126, 0, 46), (134, 0, 76), (164, 0, 90), (196, 0, 96),
                 (220, 0, 124), (220, 0, 164), (196, 0, 192), (130, 0, 196), (100, 0, 178), (70, 0, 154),
                 (34, 0, 150), (6, 0, 128), (-4, 0, 92), (-8, 0, 36)],
         ground=[0.10, 0.11, 0.14, 1], runoff=[0.2, 0.2, 0.23, 1], sky=[0.05, 0.06, 0.14, 1],
         sun=[0.55, 0.6, 0.85, 1], sunEuler=[62, 120, 0], ambient=[0.26, 0.26, 0.36, 1],
         asphalt=[0.17, 0.17, 0.2, 1], barrierA=[0.1, 0.85, 0.95, 1], barrierB=[0.95, 0.2, 0.7, 1]),
    # 4 Snow Ridge: a mountain road climbing to a ridge and back down.
    dict(name="Snow Ridge", scenery="Snow", seed=41,
         points=ellipse(0, 120, 150, 120, 18, wobble=0.12, lobes=4,
                        heights=lambda t: 16 * (0.5 - 0.5 * math.cos(t)) + 3 * math.sin(2 * t) ** 2),
         ground=[0.9, 0.92, 0.96, 1], runoff=[0.82, 0.85, 0.9, 1], sky=[0.66, 0.76, 0.9, 1],
         sun=[1.0, 0.98, 0.95, 1], sunEuler=[35, -60, 0], ambient=[0.55, 0.58, 0.66, 1],
         barrierA=[0.92, 0.92, 0.95, 1], barrierB=[0.2, 0.25, 0.3, 1]),
    # 5 Forest Bends: flowing esses between the trees.
    dict(name="Forest Bends", scenery="Forest", seed=53,
         points=[(0, 0, 0), (60, 0, 0), (100, 0, 20), (120, 0, 58), (100, 0, 92), (108, 0, 128),
                 (146, 0, 150), (150, 0, 196), (112, 0, 220), (60, 0, 206), (34, 0, 172), (-6, 0, 160),
                 (-42, 0, 132), (-36, 0, 90), (-60, 0, 56), (-48, 0, 18)],
         ground=[0.2, 0.36, 0.17, 1], runoff=[0.3, 0.44, 0.22, 1], sky=[0.5, 0.66, 0.8, 1],
         sun=[1.0, 0.95, 0.82, 1], sunEuler=[44, 20, 0], ambient=[0.4, 0.46, 0.42, 1]),
    # 6 Canyon Drop: a figure-eight whose second pass crosses the first on a bridge.
    dict(name="Canyon Drop", scenery="Canyon", seed=67, points=lemniscate(120, 24, 8.0),
         ground=[0.66, 0.38, 0.24, 1], runoff=[0.6, 0.4, 0.28, 1], sky=[0.85, 0.6, 0.45, 1],
         sun=[1.0, 0.78, 0.55, 1], sunEuler=[28, 70, 0], ambient=[0.5, 0.4, 0.36, 1],
         barrierA=[0.9, 0.86, 0.8, 1], barrierB=[0.5, 0.2, 0.12, 1], crossing=True),
    # 7 Sunset Pier: three tight hairpins along the shore.
    dict(name="Sunset Pier", scenery="Pier", seed=71,
         points=[(0, 0, 0), (110, 0, 0), (142, 0, 14), (146, 0, 42), (118, 0, 58), (46, 0, 58), (18, 0, 74),
                 (20, 0, 102), (48, 0, 118), (118, 0, 118), (146, 0, 134), (144, 0, 162), (112, 0, 178),
                 (-10, 0, 180), (-40, 0, 170), (-54, 0, 144), (-56, 0, 44), (-42, 0, 10)],
         ground=[0.26, 0.42, 0.56, 1], runoff=[0.76, 0.66, 0.5, 1], sky=[0.95, 0.62, 0.5, 1],
         sun=[1.0, 0.7, 0.5, 1], sunEuler=[18, -75, 0], ambient=[0.52, 0.42, 0.46, 1],
         barrierA=[0.95, 0.9, 0.85, 1], barrierB=[0.9, 0.4, 0.2, 1]),
    # 8 Grand Circuit: a long circuit with every kind of corner.
    dict(name="Grand Circuit", scenery="Circuit", seed=89,
         points=[(0, 0, 0), (120, 0, 0), (170, 0, 12), (196, 0, 50), (186, 0, 96), (150, 0, 112),
                 (128, 0, 146), (150, 0, 184), (200, 0, 196), (230, 0, 236), (206, 0, 276), (150, 0, 282),
                 (84, 0, 262), (46, 0, 222), (-8, 0, 222), (-52, 0, 196), (-60, 0, 140), (-34, 0, 104),
                 (-58, 0, 62), (-46, 0, 18)],
         ground=[0.3, 0.5, 0.22, 1], runoff=[0.34, 0.52, 0.26, 1], sky=[0.42, 0.6, 0.9, 1],
         sun=[1.0, 0.97, 0.9, 1], sunEuler=[60, -20, 0], ambient=[0.42, 0.45, 0.5, 1]),
]


def catmull(p0, p1, p2, p3, t):
    t2, t3 = t * t, t * t * t
    return tuple(0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3)
                 for a, b, c, d in zip(p0, p1, p2, p3))


def sample(points, spacing=1.5):
    n = len(points)
    out = []
    for i in range(n):
        p0, p1, p2, p3 = points[(i - 1) % n], points[i], points[(i + 1) % n], points[(i + 2) % n]
        steps = max(1, math.ceil(math.dist(p1, p2) / spacing))
        for k in range(steps):
            out.append(catmull(p0, p1, p2, p3, k / steps))
    return out


def check(track):
    """Refuses layouts that fold onto themselves or bend tighter than 12 m."""
    s = sample(track["points"], 3.0)
    n = len(s)
    length = sum(math.dist(s[i], s[(i + 1) % n]) for i in range(n))
    crossing = track.get("crossing", False)
    clear = 2 * ROAD_HALF_WIDTH + 6
    for i in range(n):
        for j in range(i + 24, n):
            if min(j - i, n - (j - i)) < 24:  # within about 70 m along the road: the same bend
                continue
            a, b = s[i], s[j]
            flat = math.hypot(a[0] - b[0], a[2] - b[2])
            if flat < clear and not (crossing and abs(a[1] - b[1]) > 6.5):
                sys.exit(f"{track['name']}: the road comes within {flat:.1f} m of itself near {a}")
    for i in range(n):
        a, b, c = s[i - 2], s[i], s[(i + 2) % n]
        ab, bc = (b[0] - a[0], b[2] - a[2]), (c[0] - b[0], c[2] - b[2])
        turn = abs(math.atan2(ab[0] * bc[1] - ab[1] * bc[0], ab[0] * bc[0] + ab[1] * bc[1]))
        arc = (math.hypot(*ab) + math.hypot(*bc)) / 2
        if turn > 1e-6 and arc / turn < 12:
            sys.exit(f"{track['name']}: a bend of radius {arc / turn:.1f} m near {b}")
    return length


def start_pose(points):
    p0, p1, pn = points[0], points[1], points[-1]
    dx, dz = (p1[0] - pn[0]) / 2, (p1[2] - pn[2]) / 2
    return [round(p0[0], 3), round(p0[1] + 0.05, 3), round(p0[2], 3)], [0, round(math.degrees(math.atan2(dx, dz)), 3), 0]


def tracks():
    objects, starts = [], []
    for k, t in enumerate(TRACKS, start=1):
        length = check(t)
        print(f"track {k} {t['name']}: {length:.0f} m")
        fields = dict(points=rounded(t["points"]), scenery=t["scenery"], seed=t["seed"], ground=t["ground"],
                      runoff=t["runoff"], sky=t["sky"], sunColor=t["sun"], sunEuler=t["sunEuler"],
                      ambient=t["ambient"])
        for key in ("asphalt", "barrierA", "barrierB"):
            if key in t:
                fields[key] = t[key]
        objects.append(obj(f"Track{k}", [comp("game.TrackBuilder", **fields)], active=False))
        position, euler = start_pose(t["points"])
        starts.append(obj(f"Start{k}", [], position=position, euler=euler))
    return obj("Tracks", [], objects), obj("TrackPositions", [], starts)


# ---- Cars ------------------------------------------------------------------
def cars():
    out = []
    for i in range(8):
        n = i + 1
        out.append(obj(f"Car{n}", [comp("host.HostBody", mass=1250, angularDrag=0.05),
                                   comp("game.DriftCar", carIndex=i, controls=ref("ControlsCanvas")),
                                   comp("game.CollisionDetection")], [
            obj("Carbody", [comp("host.MeshDisplay", mesh=f"Car{n}Body",
                                 materials=[{"name": "Paint", "color": m.CAR_PAINT[i]}])]),
            obj("Details", [comp("host.MeshDisplay", mesh=f"Car{n}Details", materials=[
                {"name": "Glass", "color": [0.10, 0.13, 0.18, 1]},
                {"name": "Trim", "color": [0.07, 0.07, 0.08, 1]},
                {"name": "HeadLight", "color": [1.0, 0.96, 0.82, 1], "shading": "Unlit"},
                {"name": "TailLight", "color": [0.85, 0.04, 0.04, 1], "shading": "Unlit"}])]),
        ], active=False))
    return obj("Cars", [], out)


# ---- Screens ---------------------------------------------------------------
def hud():
    return [
        # Drift score in the middle, with its multiplier.
        label("Score", "+0", 64, place(0.5, 1, 0, -120, 600, 80), color=GOLD),
        obj("MultiplyBy", [place(0.5, 1, -40, -182, 60, 44), text("x", 34, color=ACCENT2)]),
        label("MultiplyingFactor", "2", 40, place(0.5, 1, 8, -182, 60, 48), color=ACCENT2),
        obj("DriftFactor", [place(0.5, 1, 0, -222, 420, 32), text("DRIFT MULTIPLIER", 22, color=ACCENT2)]),
        label("ScoreAdded", "+0", 44, place(0.5, 0.5, 0, 90, 500, 60), color=[0.45, 1.0, 0.5, 1]),
        label("BadLuckTxt", "+0", 44, place(0.5, 0.5, 0, 30, 500, 60), color=DANGER),
        obj("CrashCaption", [place(0.5, 0.5, 0, -14, 500, 30), text("", 22, color=DANGER)]),
        # Total and time on plates at the top.
        obj("TotalPlate", [place(0, 1, 20, -20, 270, 84, 0, 1), image([0, 0, 0, 0.5], False), sprite("Rounded")], [
            label("TotalCaption", "TOTAL", 20, place(0, 1, 18, -10, 200, 26, 0, 1), "MiddleLeft", MUTED),
            label("TotalScore", "0", 36, place(0, 1, 18, -36, 240, 42, 0, 1), "MiddleLeft", WHITE),
        ]),
        obj("TimePlate", [place(0.5, 1, 0, -20, 330, 56, 0.5, 1), image([0, 0, 0, 0.5], False), sprite("Pill")], [
            label("Timet", "2 Min - 0 Sec", 30, stretch(10, 2, 10, 2)),
        ]),
        button("Pause", "II", place(1, 1, -20, -20, 76, 76, 1, 1), color=CARD, size=30, shape="Circle"),
        button("CamChange", "CAM", place(1, 1, -108, -20, 76, 76, 1, 1), color=CARD, size=20, shape="Circle"),
        obj("SpeedPlate", [place(0.5, 0, 0, 24, 170, 70, 0.5, 0), image([0, 0, 0, 0.45], False), sprite("Rounded")], [
            obj("Speed", [place(0.5, 0.5, 0, 8, 160, 44), text("0", 38), comp("game.SpeedLabel", car=ref("Cars"))]),
            label("SpeedUnit", "KM/H", 16, place(0.5, 0.5, 0, -22, 160, 20), color=MUTED),
        ]),
    ]


def promo_slot(name, slot):
    """The place where promotion buttons go: while it shows, the cross-promotion
    strip shows its button of that slot there (1 result, 3 pause)."""
    return obj(name, [place(0.5, 0, 0, 40, 900, 130, 0.5, 0), comp("game.PromotionSlot", slot=slot)])


def pause_panel():
    return obj("PausePanel", [stretch(), panel(SHADE)], [
        label("PauseTitle", "PAUSED", 72, place(0.5, 0.5, 0, 170, 800, 100)),
        button("Resume", "RESUME", place(0.5, 0.5, 0, 60, 360, 76)),
        button("Replay", "RESTART", place(0.5, 0.5, 0, -30, 360, 76), color=ACCENT2),
        button("Home", "MENU", place(0.5, 0.5, 0, -120, 360, 76), color=CARD),
        promo_slot("PausePromoSlot", 3),
    ], active=False)


def complete_panel():
    return obj("CompletePanel", [stretch(), panel(SHADE)], [
        label("CompleteTitle", "TIME UP!", 76, place(0.5, 0.5, 0, 210, 800, 100), color=GOLD),
        obj("ResultCard", [place(0.5, 0.5, 0, 60, 560, 190), image(CARD, False), sprite("Rounded")], [
            # Three rows that do not overlap: caption, score, and the coins earned
            # left-aligned from just right of their coin (which ends at -47).
            label("ScoreCaption", "DRIFT SCORE", 24, place(0.5, 1, 0, -24, 500, 30), color=MUTED),
            label("ScoreCom", "0", 56, place(0.5, 1, 0, -58, 500, 64)),
            obj("CoinIcon", [place(0.5, 0, -70, 16, 46, 46), image(WHITE, False), sprite("Coin")]),
            label("Coins", "0", 40, place(0.5, 0, 62, 14, 200, 50), "MiddleLeft", GOLD),
        ]),
        button("Replay", "REPLAY", place(0.5, 0.5, -200, -90, 180, 72), color=ACCENT2),
        button("Home", "MENU", place(0.5, 0.5, 0, -90, 180, 72), color=CARD),
        button("Next", "NEXT", place(0.5, 0.5, 200, -90, 180, 72)),
        promo_slot("CompletePromoSlot", 1),
    ], active=False)


def loading_panel():
    return obj("LoadingPanel", [stretch(), panel([0.03, 0.04, 0.08, 0.96])], [
        label("LoadingTitle", "LOADING", 64, place(0.5, 0.5, 0, 40, 900, 90)),
        obj("LoadingSpinner", [place(0.5, 0.5, 0, -60, 64, 64), image(ACCENT, False), sprite("Ring")]),
    ], active=False)


def controls_canvas():
    buttons = [
        hold_button("SteerLeft", None, place(0, 0, 30, 30, 130, 130, 0, 0), CARD, icon="ArrowLeft"),
        hold_button("SteerRight", None, place(0, 0, 180, 30, 130, 130, 0, 0), CARD, icon="ArrowRight"),
        hold_button("Brake", "BRAKE", place(1, 0, -180, 30, 130, 130, 1, 0), DANGER),
        hold_button("Accelerate", "GAS", place(1, 0, -30, 30, 130, 130, 1, 0), [0.2, 0.75, 0.35, 1]),
        hold_button("Handbrake", "DRIFT", place(1, 0, -105, 165, 110, 110, 1, 0), ACCENT),
    ]
    return obj("ControlsCanvas", [comp("host.Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0.5,
                                       sortingOrder=1),
                                  comp("vehicle.ControlsCanvas", SteerLeft=ref("ControlsCanvas/SteerLeft"),
                                       SteerRight=ref("ControlsCanvas/SteerRight"),
                                       Accelerate=ref("ControlsCanvas/Accelerate"), Brake=ref("ControlsCanvas/Brake"),
                                       Handbrake=ref("ControlsCanvas/Handbrake"))], buttons)


def game_scene():
    track_root, starts = tracks()
    h = "Canvas"
    script = comp("game.GamePlayScript",
                  MultiplyBy=ref(f"{h}/MultiplyBy"), DriftFactor=ref(f"{h}/DriftFactor"),
                  Cars=ref("Cars"), Tracks=ref("Tracks"), TrackPositions=ref("TrackPositions"),
                  PausePanel=ref(f"{h}/PausePanel"), CompletePanel=ref(f"{h}/CompletePanel"),
                  LoadingPanel=ref(f"{h}/LoadingPanel"), ControlsCanvas=ref("ControlsCanvas"),
                  Score=ref(f"{h}/Score"), TotalScore=ref(f"{h}/TotalPlate/TotalScore"),
                  MultiplyingFactor=ref(f"{h}/MultiplyingFactor"), BadLuckTxt=ref(f"{h}/BadLuckTxt"),
                  ScoreAdded=ref(f"{h}/ScoreAdded"), Coins=ref(f"{h}/CompletePanel/ResultCard/Coins"),
                  ScoreCom=ref(f"{h}/CompletePanel/ResultCard/ScoreCom"), Timet=ref(f"{h}/TimePlate/Timet"),
                  Click=ref("Audio/ClickSound"), FollowCamera=ref("Main Camera"),
                  CarBody=[ref(f"Cars/Car{n}/Carbody") for n in range(1, 9)])
    camera = obj("Main Camera", [comp("host.Camera", fieldOfView=60, nearClipPlane=0.3, farClipPlane=900),
                                 comp("followcam.FollowCamera")], position=[0, 3, -6])
    camera["tag"] = "MainCamera"
    hud_canvas = obj("Canvas", [comp("host.Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0.5,
                                     sortingOrder=2)],
                     hud() + [pause_panel(), complete_panel(), loading_panel()])
    for name in ("ScoreAdded", "BadLuckTxt"):
        for o in hud_canvas["children"]:
            if o["name"] == name:
                o["active"] = False
    return [
        obj(GAME, [script, comp("game.DriveClock", fixedDeltaTime=1 / 60)]),
        camera,
        obj("Skid marks", [comp("vehicle.SkidMarks")]),
        obj("Audio", [], [obj("ClickSound", [comp("host.AudioSource", volume=1), comp("game.GameSound", sound="Click")])]),
        cars(),
        track_root,
        starts,
        controls_canvas(),
        hud_canvas,
    ]


if __name__ == "__main__":
    m.write("Game", game_scene())
