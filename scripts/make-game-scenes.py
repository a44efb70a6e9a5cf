#!/usr/bin/env python3
"""Writes the drift game's scene files (assets/scenes/{Start,Splash,Loading,Menu}.scene.json).

The menu is a large tree of widgets with one style; writing it from this
script keeps sizes, colours and names consistent. Run it after changing the
layout:  python3 scripts/make-game-scenes.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = os.path.join(ROOT, "assets", "scenes")

# ---- Style -----------------------------------------------------------------
INK = [0.05, 0.06, 0.11, 1]          # deepest background
NAVY = [0.09, 0.11, 0.20, 1]
CARD = [0.13, 0.16, 0.28, 1]
ACCENT = [1.0, 0.50, 0.10, 1]        # orange: main actions
ACCENT2 = [0.12, 0.74, 0.86, 1]      # cyan: secondary actions
GOLD = [1.0, 0.80, 0.20, 1]
WHITE = [1, 1, 1, 1]
MUTED = [0.70, 0.74, 0.85, 1]
DANGER = [0.90, 0.22, 0.25, 1]
SHADE = [0.02, 0.03, 0.07, 0.78]

MENU = "Menu"  # the object carrying MainMenuScript

CAR_PRICES = {k: (k - 1) * 50000 for k in range(2, 9)}
TRACK_PRICES = {k: (k - 1) * 35000 for k in range(2, 9)}
TRACK_NAMES = ["Harbour Loop", "Desert Run", "Neon City", "Snow Ridge", "Forest Bends", "Canyon Drop",
               "Sunset Pier", "Grand Circuit"]
PALETTE = ["Black", "Yellow", "Red", "White", "Blue", "Green", "Purple", "Pink", "Orange", "Grey"]
PALETTE_RGB = [(13, 13, 13), (255, 195, 0), (218, 0, 0), (255, 255, 255), (0, 97, 255), (60, 184, 0),
               (167, 0, 255), (255, 0, 100), (255, 171, 0), (133, 133, 133)]
CAR_PAINT = [[0.95, 0.52, 0.10, 1], [0.82, 0.10, 0.16, 1], [0.10, 0.20, 0.52, 1], [0.16, 0.45, 0.22, 1],
             [0.95, 0.95, 0.97, 1], [0.98, 0.78, 0.05, 1], [0.58, 0.62, 0.66, 1], [0.48, 0.16, 0.52, 1]]


def fmt(n):
    return f"{n:,}"


# ---- Building blocks -------------------------------------------------------
def obj(name, components=(), children=(), active=True, tag=None, **transform):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    for key in ("position", "euler", "scale"):
        if key in transform:
            o[key] = transform[key]
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(kind, **fields):
    c = {"type": kind}
    if fields:
        c["fields"] = fields
    return c


def ref(path):
    return {"ref": path}


def place(ax, ay, x, y, w, h, px=None, py=None):
    """A fixed-size widget at an anchor point of its parent (pivot at the same point)."""
    return comp("host.UiRect", anchorMin=[ax, ay], anchorMax=[ax, ay],
                pivot=[ax if px is None else px, ay if py is None else py],
                anchoredPosition=[x, y], sizeDelta=[w, h])


def stretch(left=0, bottom=0, right=0, top=0):
    return comp("host.UiRect", anchorMin=[0, 0], anchorMax=[1, 1], pivot=[0.5, 0.5],
                anchoredPosition=[(left - right) / 2, (bottom - top) / 2],
                sizeDelta=[-(left + right), -(bottom + top)])


def sprite(shape, **fields):
    return comp("game.GameSprite", shape=shape, **fields)


def image(color, raycast=True):
    return comp("host.Image", color=color, raycastTarget=raycast)


def panel(color):
    return comp("host.Panel", color=color)


def text(s, size, align="MiddleCenter", color=WHITE, bold=True):
    return comp("host.Text", text=s, fontSize=size, alignment=align, color=color, bold=bold)


def label(name, s, size, rect, align="MiddleCenter", color=WHITE, bold=True):
    return obj(name, [rect, text(s, size, align, color, bold)])


def click(argument):
    return [{"target": ref(MENU), "method": "BtnArgs", "argument": argument}]


def button(name, caption, rect, color=ACCENT, size=30, shape="Pill", text_color=WHITE, extra=(), argument=None,
           icon=None, active=True):
    """A button calling BtnArgs with its own name: a styled plate and a caption."""
    children = []
    if icon:
        children.append(obj(name + "Icon", [stretch(), image(WHITE, False), sprite(icon)]))
    if caption:
        children.append(label(name + "Label", caption, size, stretch(8, 4, 8, 4), color=text_color))
    children.extend(extra)
    return obj(name, [rect, image(color), sprite(shape),
                      comp("host.Button", onClick=click(argument or name),
                           normalColor=[0.90, 0.90, 0.90, 1], highlightedColor=[1, 1, 1, 1],
                           pressedColor=[0.66, 0.66, 0.66, 1]), comp("game.ButtonFeel")], children, active=active)


def coin_badge(name, rect):
    return obj(name + "Badge", [rect, image([0, 0, 0, 0.45], False), sprite("Pill")], [
        obj(name + "Icon", [place(0, 0.5, 10, 0, 40, 40), image(WHITE, False), sprite("Coin")]),
        label(name, "0", 28, stretch(58, 0, 16, 0), "MiddleRight", GOLD),
    ])


def canvas(children, order=0):
    return obj("Canvas", [comp("host.Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0.5,
                               sortingOrder=order), comp("game.CanvasFit")], children)


def camera(position, euler, background=INK, fov=40):
    return obj("Main Camera", [comp("host.Camera", fieldOfView=fov, backgroundColor=background, nearClipPlane=0.1,
                                    farClipPlane=200)], tag="MainCamera", position=position, euler=euler)


def write(name, objects):
    path = os.path.join(SCENES, name + ".scene.json")
    with open(path, "w") as f:
        json.dump({"objects": objects}, f, indent=2)
        f.write("\n")
    print("wrote", os.path.relpath(path, ROOT))


def backdrop():
    return obj("Backdrop", [stretch(), image(WHITE, False), sprite("Backdrop")])


def wordmark(y, scale=1.0):
    return [
        label("TitleShadow", "SOLVANE", 112 * scale, place(0.5, 0.5, 4, y - 5, 900, 130), color=[0, 0, 0, 0.5]),
        label("Title", "SOLVANE", 112 * scale, place(0.5, 0.5, 0, y, 900, 130), color=WHITE),
        label("TitleDrift", "D R I F T", 44 * scale, place(0.5, 0.5, 0, y - 82 * scale, 600, 56), color=ACCENT),
    ]


# ---- Scenes ----------------------------------------------------------------
def start_scene():
    return [
        camera([0, 0, -10], [0, 0, 0]),
        obj("Flow", [comp("game.GoingToSplash")]),
        canvas([backdrop(),
                obj("Studio", [place(0.5, 0.5, 0, 20, 160, 160), image(ACCENT, False), sprite("Logo")]),
                label("StudioName", "SOLVANE GAMES", 40, place(0.5, 0.5, 0, -100, 700, 60)),
                label("Presents", "presents", 24, place(0.5, 0.5, 0, -145, 400, 40), color=MUTED, bold=False)]),
    ]


def splash_scene():
    return [
        camera([0, 0, -10], [0, 0, 0]),
        obj("AdsManager", [comp("game.AdInitialization", loadingtime=5, appId="solvane-drift-app",
                                interstitialId="menu-interstitial", videoId="drive-video")]),
        canvas([backdrop()] + wordmark(60) + [
            label("Hint", "Hold the drift, bank the score, own the garage.", 26, place(0.5, 0, 0, 90, 1000, 40),
                  color=MUTED, bold=False)]),
    ]


def loading_scene():
    return [
        camera([0, 0, -10], [0, 0, 0]),
        obj("Loader", [comp("game.Loading", loading=ref("Canvas/Bar/BarFill"), loadTxt=ref("Canvas/Bar/Percent"),
                            speed=0.6)]),
        canvas([backdrop()] + wordmark(90, 0.8) + [
            obj("Bar", [place(0.5, 0, 0, 120, 760, 34), image([0, 0, 0, 0.55], False), sprite("Pill")], [
                obj("BarFill", [stretch(4, 4, 4, 4), comp("host.Image", color=ACCENT, raycastTarget=False,
                                                          type="Filled", fillMethod="Horizontal", fillAmount=0.0),
                                sprite("Pill")]),
                label("Percent", "0%", 22, stretch(), color=WHITE),
            ]),
            label("LoadingLabel", "LOADING", 24, place(0.5, 0, 0, 170, 400, 36), color=MUTED)]),
    ]


def car_models():
    cars = []
    for i in range(8):
        n = i + 1
        cars.append(obj(f"Car{n}", [], [
            obj("Carbody", [comp("host.MeshDisplay", mesh=f"Car{n}Body",
                                 materials=[{"name": "Paint", "color": CAR_PAINT[i]}])]),
            obj("Details", [comp("host.MeshDisplay", mesh=f"Car{n}Details", materials=[
                {"name": "Glass", "color": [0.10, 0.13, 0.18, 1]},
                {"name": "Trim", "color": [0.07, 0.07, 0.08, 1]},
                {"name": "HeadLight", "color": [1.0, 0.96, 0.82, 1], "shading": "Unlit"},
                {"name": "TailLight", "color": [0.85, 0.04, 0.04, 1], "shading": "Unlit"}])]),
            obj("Wheels", [comp("host.MeshDisplay", mesh=f"Car{n}Wheels", materials=[
                {"name": "Tyre", "color": [0.08, 0.08, 0.09, 1]},
                {"name": "Rim", "color": [0.78, 0.79, 0.82, 1]}])]),
        ], active=False))
    return cars


def garage_world():
    return [
        camera([0, 2.9, -8.4], [14, 0, 0], background=[0.04, 0.05, 0.09, 1], fov=38),
        obj("Sun", [comp("host.Light", color=[1, 0.95, 0.88, 1], intensity=1.15, shadows="Soft",
                         shadowStrength=0.7, ambient=[0.30, 0.33, 0.42, 1])], euler=[48, 35, 0]),
        obj("Floor", [comp("host.MeshDisplay", mesh="Plane", materials=[{"name": "Floor",
                                                                          "color": [0.10, 0.11, 0.16, 1]}])],
            scale=[6, 1, 6]),
        obj("Turntable", [comp("host.MeshDisplay", mesh="Cylinder", materials=[
            {"name": "Turntable", "color": [0.22, 0.24, 0.32, 1]}])], position=[0, 0.02, 0], scale=[6.4, 0.02, 6.4]),
        obj("TurntableRing", [comp("host.MeshDisplay", mesh="Cylinder", materials=[
            {"name": "Ring", "color": [1.0, 0.5, 0.1, 1], "shading": "Unlit"}])], position=[0, 0.01, 0],
            scale=[6.6, 0.02, 6.6]),
        obj("BackWall", [comp("host.MeshDisplay", mesh="Cube", materials=[{"name": "Wall",
                                                                            "color": [0.08, 0.09, 0.14, 1]}])],
            position=[0, 4, 9], scale=[40, 8, 0.5]),
        obj("NeonLine", [comp("host.MeshDisplay", mesh="Cube", materials=[
            {"name": "Neon", "color": [0.45, 0.80, 1.0, 1], "shading": "Unlit"}])],
            position=[0, 0.35, 8.7], scale=[40, 0.06, 0.1]),
    ] + [
        obj(f"Pillar{i}", [comp("host.MeshDisplay", mesh="Cube", materials=[
            {"name": "Pillar", "color": [0.13, 0.14, 0.20, 1]}])], position=[-12 + 8 * i, 4, 8.4], scale=[0.6, 8, 0.6])
        for i in range(4)] + [
        obj("Cars", [comp("game.Turntable", degreesPerSecond=16)], car_models(), position=[0, 0.04, 0],
            euler=[0, 215, 0]),
    ]


def audio():
    return obj("Audio", [comp("game.VolumeControl", music=ref("Audio/MusicPlayer"),
                              effects=[ref("Audio/ClickSound"), ref("Audio/VroomSound")])], [
        obj("ClickSound", [comp("host.AudioSource", volume=1), comp("game.GameSound", sound="Click")]),
        obj("VroomSound", [comp("host.AudioSource", volume=0.9), comp("game.GameSound", sound="Vroom")]),
        obj("MusicPlayer", [comp("host.AudioSource", volume=0.45, loop=True, playOnAwake=True),
                            comp("game.GameSound", sound="Music")]),
    ])


def top_bar(title, back_name, coins_name):
    return obj(title.replace(" ", "") + "Bar", [place(0.5, 1, 0, 0, 1280, 96, 0.5, 1), image([0, 0, 0, 0.0], False)], [
        button(back_name, "", place(0, 0.5, 28, 0, 72, 72), color=CARD, shape="Circle", icon="ArrowLeft"),
        label(title.replace(" ", "") + "Title", title, 40, place(0.5, 0.5, 0, 0, 640, 60)),
        coin_badge(coins_name, place(1, 0.5, -28, 0, 250, 58)),
    ])


def main_menu_panel():
    return obj("MainMenuPanel", [stretch(), panel([0, 0, 0, 0]), comp("game.PromotionSlot", slot=4)], [
        obj("TitleShade", [place(0, 0, 0, 0, 620, 720, 0, 0), image(WHITE, False), sprite("ShadeLeft")]),
        label("TitleShadow", "SOLVANE", 104, place(0, 1, 64, -86, 620, 120, 0, 1), "MiddleLeft", [0, 0, 0, 0.5]),
        label("Title", "SOLVANE", 104, place(0, 1, 60, -80, 620, 120, 0, 1), "MiddleLeft", WHITE),
        label("TitleDrift", "D R I F T", 40, place(0, 1, 66, -192, 500, 50, 0, 1), "MiddleLeft", ACCENT),
        button("Play", "PLAY", place(0, 1, 60, -290, 400, 96, 0, 1), color=ACCENT, size=44),
        button("Settings", "SETTINGS", place(0, 1, 60, -406, 400, 70, 0, 1), color=CARD, size=28),
        button("Exit", "EXIT", place(0, 1, 60, -492, 400, 70, 0, 1), color=CARD, size=28),
        button("RateUs", "RATE US", place(0, 0, 60, 40, 192, 58, 0, 0), color=ACCENT2, size=22),
        button("MoreApps", "MORE GAMES", place(0, 0, 268, 40, 192, 58, 0, 0), color=ACCENT2, size=22),
        coin_badge("Coins", place(1, 1, -28, -28, 250, 58)),
    ])


def car_locks():
    locks = []
    for k in range(2, 9):
        locks.append(obj(f"CarLock{k}", [place(0.5, 0, 0, 36, 470, 110, 0.5, 0), panel(SHADE), sprite("Rounded")], [
            obj(f"CarLock{k}Icon", [place(0, 0.5, 22, 0, 64, 64), image(WHITE, False), sprite("Lock")]),
            label(f"CarLock{k}Text", "LOCKED", 26, place(0, 1, 104, -14, 200, 40, 0, 1), "MiddleLeft", MUTED),
            label(f"CarLock{k}Price", fmt(CAR_PRICES[k]), 34, place(0, 0, 104, 16, 200, 44, 0, 0), "MiddleLeft", GOLD),
            button(f"UnlockCar{k}", "BUY", place(1, 0.5, -18, 0, 170, 76), color=ACCENT, size=32),
        ], active=False))
    return obj("CarLocks", [stretch()], locks)


def color_panel():
    swatches = []
    for i, (name, rgb) in enumerate(zip(PALETTE, PALETTE_RGB)):
        x = -((len(PALETTE) - 1) * 76) / 2 + i * 76
        # A pale disc behind each swatch, so the darkest paint still stands out on the dark panel.
        swatches.append(obj(name + "Backing", [place(0.5, 0.5, x, 0, 70, 70), image([0.42, 0.45, 0.55, 1], False),
                                                 sprite("Circle")]))
        swatches.append(obj(name, [place(0.5, 0.5, x, 0, 64, 64), image([c / 255 for c in rgb] + [1]), sprite("Swatch"),
                                   comp("host.Button", onClick=click(name), normalColor=[0.92, 0.92, 0.92, 1],
                                        highlightedColor=[1, 1, 1, 1], pressedColor=[0.7, 0.7, 0.7, 1]),
                                   comp("game.ButtonFeel", hoverScale=1.12, pressScale=0.9)]))
    # Right of the paint button, which stays up while a bought car is on show.
    return obj("ColorPanel", [place(0.5, 0, 80, 30, 800, 120, 0.5, 0), panel(SHADE), sprite("Rounded")],
               [label("PaintTitle", "CHOOSE A COLOUR", 20, place(0.5, 1, 0, -4, 400, 30, 0.5, 1), color=MUTED)] + [
                   obj("Swatches", [place(0.5, 0.5, 0, -12, 800, 80)], swatches)], active=False)


def car_selection_panel():
    return obj("CarSelectionPanel", [stretch(), panel([0, 0, 0, 0])], [
        obj("GarageShade", [place(0.5, 0, 0, 0, 1280, 260, 0.5, 0), image(WHITE, False), sprite("ShadeBottom")]),
        top_bar("GARAGE", "CSBack", "Coins1"),
        label("CarName", "", 40, place(0.5, 1, 0, -110, 700, 56, 0.5, 1), color=WHITE),
        obj("CarNameBinding", [comp("game.CarNameLabel", label=ref("Canvas/CarSelectionPanel/CarName"))]),
        button("Left", "", place(0, 0.5, 40, 0, 96, 96), color=CARD, shape="Circle", icon="ArrowLeft"),
        button("Right", "", place(1, 0.5, -40, 0, 96, 96), color=CARD, shape="Circle", icon="ArrowRight"),
        button("Customize", "PAINT", place(0, 0, 40, 40, 260, 84, 0, 0), color=ACCENT2, size=32),
        button("Next", "SELECT TRACK", place(1, 0, -40, 40, 360, 84, 1, 0), color=ACCENT, size=32),
        car_locks(),
        color_panel(),
        button("Tick", "", place(1, 0, -40, 64, 96, 96, 1, 0), color=[0.2, 0.75, 0.35, 1], shape="Circle",
               icon="Check", active=False),
    ], active=False)


def track_cards():
    cards, locks = [], []
    for k in range(1, 9):
        col, row = (k - 1) % 4, (k - 1) // 4
        x, y = -441 + col * 294, 112 - row * 244
        cards.append(obj(f"Level{k}", [place(0.5, 0.5, x, y, 270, 220), image(CARD), sprite("Rounded"),
                                       comp("host.Button", onClick=click(f"Level{k}"),
                                            normalColor=[0.92, 0.92, 0.92, 1], highlightedColor=[1, 1, 1, 1],
                                            pressedColor=[0.7, 0.7, 0.7, 1]),
                                       comp("game.ButtonFeel", hoverScale=1.03, pressScale=0.97)], [
            obj(f"Level{k}Map", [place(0.5, 1, 0, -10, 250, 150, 0.5, 1), image(WHITE, False),
                                 sprite("Track", index=k)]),
            label(f"Level{k}Number", f"{k}", 24, place(0, 1, 18, -16, 40, 36, 0, 1), "MiddleLeft", GOLD),
            label(f"Level{k}Name", TRACK_NAMES[k - 1].upper(), 22, place(0.5, 0, 0, 12, 260, 44, 0.5, 0)),
        ]))
        if k >= 2:
            # The overlay catches the pointer over the whole card (so a locked
            # track cannot start) but shades only its map, leaving the name readable.
            locks.append(obj(f"TrackLock{k}", [place(0.5, 0.5, x, y, 270, 220), panel([0, 0, 0, 0])], [
                obj(f"TrackLock{k}Shade", [place(0.5, 1, 0, -10, 250, 150, 0.5, 1), image(SHADE, False),
                                           sprite("Rounded", radius=14)]),
                obj(f"TrackLock{k}Icon", [place(0.5, 1, -62, -30, 44, 44, 0.5, 1), image(WHITE, False), sprite("Lock")]),
                label(f"TrackLock{k}Price", fmt(TRACK_PRICES[k]), 28, place(0.5, 1, 22, -30, 150, 44, 0.5, 1), color=GOLD),
                button(f"UnlockTrack{k}", "BUY", place(0.5, 1, 0, -92, 150, 56, 0.5, 1), color=ACCENT, size=26),
            ]))
    return cards, obj("TrackLocks", [stretch()], locks)


def track_selection_panel():
    cards, locks = track_cards()
    return obj("TrackSelectionPanel", [stretch(), panel([0.04, 0.05, 0.10, 0.92])], [
        top_bar("SELECT TRACK", "TSBack", "TrackCoins"),
        obj("Cards", [stretch(0, 0, 0, 60)], cards + [locks]),
    ], active=False)


def slider(name, label_text, y, method_calls, value=1.0):
    return obj(name + "Row", [place(0.5, 0.5, 0, y, 560, 70)], [
        label(name + "Label", label_text, 26, place(0, 0.5, 0, 0, 160, 50, 0, 0.5), "MiddleLeft", MUTED),
        obj(name, [place(1, 0.5, 0, 0, 380, 34, 1, 0.5),
                   comp("host.Slider", value=value, trackColor=[0.2, 0.23, 0.36, 1], fillColor=ACCENT,
                        handleColor=WHITE, onValueChanged=method_calls)]),
    ])


def settings_panel():
    return obj("SettingsPanel", [stretch(), panel(SHADE)], [
        obj("SettingsDialog", [place(0.5, 0.5, 0, 0, 680, 420), image(NAVY), sprite("Rounded")], [
            label("SettingsTitle", "SETTINGS", 40, place(0.5, 1, 0, -24, 500, 56, 0.5, 1)),
            slider("Music", "MUSIC", 50, [{"target": ref("Audio"), "method": "SetMusicVolume"}]),
            slider("Sound", "SOUND", -40, [{"target": ref(MENU), "method": "SoundONOFF"},
                                           {"target": ref("Audio"), "method": "SetEffectsVolume"}]),
            button("SettingsBack", "DONE", place(0.5, 0, 0, 30, 260, 76, 0.5, 0), color=ACCENT, size=30),
        ]),
    ], active=False)


def exit_panel():
    return obj("ExitPanel", [stretch(), panel(SHADE), comp("game.PromotionSlot", slot=0)], [
        obj("ExitDialog", [place(0.5, 0.5, 0, 0, 620, 330), image(NAVY), sprite("Rounded")], [
            label("ExitTitle", "LEAVING ALREADY?", 38, place(0.5, 1, 0, -30, 560, 56, 0.5, 1)),
            label("ExitQuestion", "Your garage will be waiting.", 26, place(0.5, 0.5, 0, 10, 560, 50), color=MUTED,
                  bold=False),
            button("No", "STAY", place(0.5, 0, -140, 34, 240, 80, 0.5, 0), color=ACCENT, size=32),
            button("Yes", "QUIT", place(0.5, 0, 140, 34, 240, 80, 0.5, 0), color=DANGER, size=32),
        ]),
    ], active=False)


def loading_panel():
    return obj("LoadingPanel", [stretch(), panel([0.03, 0.04, 0.08, 0.96])], [
        label("LoadingTitle", "GET READY", 64, place(0.5, 0.5, 0, 40, 900, 90)),
        label("LoadingHint", "Hold the drift to multiply your score", 26, place(0.5, 0.5, 0, -30, 900, 40),
              color=MUTED, bold=False),
        obj("LoadingSpinner", [place(0.5, 0.5, 0, -110, 64, 64), image(ACCENT, False), sprite("Ring")]),
    ], active=False)


PROMO_SLOTS = [  # slot, button name, where it shows (over the panel of its slot)
    (0, "PromoQuit", place(0.5, 0.5, 0, -262, 150, 150)),
    (1, "PromoComplete", place(0.5, 0, 0, 40, 130, 130, 0.5, 0)),
    (2, "PromoFail", place(0.5, 0, 0, 40, 130, 130, 0.5, 0)),
    (3, "PromoPause", place(0.5, 0, 0, 40, 130, 130, 0.5, 0)),
    (4, "PromoMenu", place(1, 0, -28, 28, 160, 160, 1, 0)),
]


def promotion():
    """The cross-promotion strip: kept across scene loads, its five slot buttons
    show over the panel of their slot once their animation plays."""
    slots = [obj(name, [rect, comp("host.Image", color=WHITE, preserveAspect=True),
                        comp("host.Button", normalColor=[1, 1, 1, 1], highlightedColor=[0.92, 0.92, 0.92, 1],
                             pressedColor=[0.7, 0.7, 0.7, 1]),
                        comp("gif.GifImage", slot=slot)])
             for slot, name, rect in PROMO_SLOTS]
    return obj("Promotion", [comp("game.API_Manager", url="", _button_4_gif=ref("Promotion/Slots")),
                             comp("host.Canvas", referenceResolution=[1280, 720], matchWidthOrHeight=0.5,
                                  sortingOrder=50), comp("game.CanvasFit")],
               [obj("Slots", [stretch()], slots)])


def menu_scene():
    cars = [f"Cars/Car{n}" for n in range(1, 9)]
    script = comp("game.MainMenuScript",
                  MainMenuPanel=ref("Canvas/MainMenuPanel"),
                  CarSelectionPanel=ref("Canvas/CarSelectionPanel"),
                  TrackSelectionPanel=ref("Canvas/TrackSelectionPanel"),
                  SettingsPanel=ref("Canvas/SettingsPanel"),
                  ExitPanel=ref("Canvas/ExitPanel"),
                  LoadingPanel=ref("Canvas/LoadingPanel"),
                  Cars=ref("Cars"),
                  CarLocks=ref("Canvas/CarSelectionPanel/CarLocks"),
                  TrackLocks=ref("Canvas/TrackSelectionPanel/Cards/TrackLocks"),
                  Carbody=[ref(c + "/Carbody") for c in cars],
                  CarsInGarage=[ref(c) for c in cars],
                  Coins=ref("Canvas/MainMenuPanel/CoinsBadge/Coins"),
                  Coins1=ref("Canvas/CarSelectionPanel/GARAGEBar/Coins1Badge/Coins1"),
                  Click=ref("Audio/ClickSound"),
                  Vroom=ref("Audio/VroomSound"),
                  ColorPanel=ref("Canvas/CarSelectionPanel/ColorPanel"),
                  Tick=ref("Canvas/CarSelectionPanel/Tick"),
                  CSBack=ref("Canvas/CarSelectionPanel/GARAGEBar/CSBack"),
                  NextBtn=ref("Canvas/CarSelectionPanel/Next"),
                  CustomizeBtn=ref("Canvas/CarSelectionPanel/Customize"),
                  CustomizeBlock=None,
                  Music=ref("Canvas/SettingsPanel/SettingsDialog/MusicRow/Music"),
                  Sound=ref("Canvas/SettingsPanel/SettingsDialog/SoundRow/Sound"))
    return garage_world() + [
        obj(MENU, [script,
                   comp("game.CoinMirror", label=ref("Canvas/TrackSelectionPanel/SELECTTRACKBar/TrackCoinsBadge/TrackCoins"))]),
        audio(),
        canvas([main_menu_panel(), car_selection_panel(), track_selection_panel(), settings_panel(), exit_panel(),
                loading_panel()]),
        promotion(),
    ]


if __name__ == "__main__":
    write("Start", start_scene())
    write("Splash", splash_scene())
    write("Loading", loading_scene())
    write("Menu", menu_scene())
