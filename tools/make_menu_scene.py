#!/usr/bin/env python3
"""Writes assets/scenes/menu.json, the main menu: the title over a slowly turning view of the
training ground, settings, the weapon screen (the real weapon templates on a turning stand, their
figures read from the templates), the location screen and the loading screen.
Run from the repository root: python3 tools/make_menu_scene.py"""
import json, os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
def load(p): return json.load(open(os.path.join(ROOT, p)))

ORANGE = [0.95, 0.55, 0.16, 1]
DARK = [0.09, 0.1, 0.12, 1]
PANEL = [0.04, 0.05, 0.07, 0.62]
WHITE = [1, 1, 1, 1]
GOLD = [1, 0.78, 0.5, 1]

def rect(amin, amax, pivot, size, pos):
    return {"type": "RectTransform", "anchorMin": amin, "anchorMax": amax, "pivot": pivot, "sizeDelta": size, "anchoredPosition": pos}
def stretch(): return rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0])
def ui(name, comps, children=(), oid=None, active=True):
    o = {"name": name, "layer": "UI", "components": comps}
    if oid: o["id"] = oid
    if not active: o["active"] = False
    if children: o["children"] = list(children)
    return o
def text(name, s, size, r, align="MiddleLeft", color=WHITE, bold=False, oid=None, **kw):
    t = {"type": "Text", "text": s, "fontSize": size, "alignment": align, "color": color, "shadowColor": [0, 0, 0, 0.6]}
    if bold: t["font"] = "bold"
    t.update(kw)
    return ui(name, [r, t], oid=oid)
def call(target, comp, method, arg="None"): return {"target": target, "component": comp, "method": method, "argument": arg}

def button(oid, label, r, target, comp, method, color=ORANGE, label_color=DARK, size=52):
    """A ButtonScale: a clear hit area, the coloured face it scales, the label on the face."""
    face = oid + "_face"
    return ui(label.title() + " Button", [r, {"type": "Image", "color": [1, 1, 1, 0]},
                              {"type": "Button", "targetGraphic": face,
                               "colors": {"normal": WHITE, "highlighted": [1, 0.9, 0.75, 1], "pressed": [0.8, 0.7, 0.55, 1], "disabled": WHITE},
                               "onClick": {"calls": [call(target, comp, method)]}},
                              {"type": "ButtonScale", "target": face}],
              [ui("Face", [stretch(), {"type": "Image", "color": color, "raycastTarget": False}],
                  [text("Label", label, size, stretch(), "MiddleCenter", label_color, True)], oid=face)], oid=oid)

def slider(oid, label, y, lo, hi, target, method, whole=True, x=0):
    fill, handle = oid + "_fill", oid + "_handle"
    row = rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [820, 46], [x, y])
    body = ui(label, [rect([0, 0], [1, 1], [0, 0.5], [-420, 0], [420, 0]), {"type": "Image", "color": [1, 1, 1, 0]},
                      {"type": "Slider", "minValue": lo, "maxValue": hi, "value": lo, "wholeNumbers": whole,
                       "fillRect": fill, "handleRect": handle, "targetGraphic": handle,
                       "onValueChanged": {"calls": [call(target, "Settings", method, "Value")]}}],
              [ui("Background", [rect([0, 0.38], [1, 0.62], [0.5, 0.5], [0, 0], [0, 0]), {"type": "Image", "color": [0.16, 0.18, 0.22, 1], "raycastTarget": False}]),
               ui("Fill Area", [rect([0, 0.38], [1, 0.62], [0.5, 0.5], [0, 0], [0, 0])],
                  [ui("Fill", [rect([0, 0], [0, 1], [0.5, 0.5], [0, 0], [0, 0]), {"type": "Image", "color": ORANGE, "raycastTarget": False}], oid=fill)]),
               ui("Handle Slide Area", [rect([0, 0], [1, 1], [0.5, 0.5], [-56, 0], [0, 0])],
                  [ui("Handle", [rect([0, 0], [0, 1], [0.5, 0.5], [56, 0], [0, 0]),
                                 {"type": "Image", "color": WHITE, "sprite": {"texture": "builtin:circle"}, "raycastTarget": False}], oid=handle)])],
              oid=oid)
    return ui(label + " Row", [row], [text("Label", label, 30, rect([0, 0], [0, 1], [0, 0.5], [400, 0], [0, 0])), body])

def toggle(oid, label, y, target, method, x=0):
    check = oid + "_check"
    box = oid + "_box"
    return ui(label, [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [820, 46], [x, y]), {"type": "Image", "color": [1, 1, 1, 0]},
                      {"type": "Toggle", "targetGraphic": box, "graphic": check,
                       "onValueChanged": {"calls": [call(target, "Settings", method, "Value")]}}],
              [text("Label", label, 30, rect([0, 0], [0, 1], [0, 0.5], [400, 0], [0, 0])),
               ui("Box", [rect([0, 0.5], [0, 0.5], [0, 0.5], [42, 42], [420, 0]), {"type": "Image", "color": [0.9, 0.92, 0.95, 1], "raycastTarget": False}],
                  [ui("Check", [rect([0, 0], [1, 1], [0.5, 0.5], [-16, -16], [0, 0]), {"type": "Image", "color": ORANGE, "raycastTarget": False}], oid=check)], oid=box)],
              oid=oid)

def screen(oid, typ, fields, children, show=0.0, hide=0.0):
    comp = {"type": typ, "showTime": show, "hideTime": hide}
    comp.update(fields)
    return ui(typ, [stretch(), comp], children, oid=oid)

def header(title, sub):
    return [text("Heading", title, 96, rect([0, 1], [0, 1], [0, 1], [1200, 130], [100, -60]), bold=True),
            text("Subheading", sub, 40, rect([0, 1], [0, 1], [0, 1], [1200, 60], [106, -190]), color=GOLD)]

def back(oid, target, comp):
    return button(oid, "BACK", rect([0, 0], [0, 0], [0, 0], [300, 110], [100, 70]), target, comp, "OnBack", [0.85, 0.87, 0.9, 1])
def play(oid, target, comp, label="NEXT"):
    return button(oid, label, rect([1, 0], [1, 0], [1, 0], [420, 130], [-100, 70]), target, comp, "OnPlay")
def arrows(prefix, target, comp, y=0, dx=620):
    return [button(prefix + "_prev", "<", rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [130, 130], [-dx, y]), target, comp, "OnPrevious", [0.85, 0.87, 0.9, 1], size=80),
            button(prefix + "_next", ">", rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [130, 130], [dx, y]), target, comp, "OnNext", [0.85, 0.87, 0.9, 1], size=80)]

# ---- the title
title = screen("menu", "Menu", {"playButton": "play", "settingsButton": "settings", "exitButton": "exit"}, [
    ui("Shade", [rect([0, 0], [0, 1], [0, 0.5], [940, 0], [0, 0]), {"type": "Image", "color": [0.04, 0.05, 0.07, 0.55], "raycastTarget": False}]),
    text("Title", "RIMFIRE", 150, rect([0, 1], [0, 1], [0, 1], [800, 180], [100, -130]), bold=True),
    text("Tagline", "Three fronts. One rifle.", 52, rect([0, 1], [0, 1], [0, 1], [800, 70], [106, -310]), color=GOLD),
    button("play", "PLAY", rect([0, 0.5], [0, 0.5], [0, 0.5], [560, 128], [106, 20]), "menu", "Menu", "OnPlay"),
    button("settings", "SETTINGS", rect([0, 0.5], [0, 0.5], [0, 0.5], [560, 110], [106, -130]), "menu", "Menu", "OnSettings", [0.85, 0.87, 0.9, 1], size=46),
    button("exit", "EXIT", rect([0, 0.5], [0, 0.5], [0, 0.5], [560, 110], [106, -270]), "menu", "Menu", "OnExit", [0.85, 0.87, 0.9, 1], size=46),
    text("Keys", "WASD move   Shift run   Space jump   C crouch\nMouse look   Left button fire   Right button aim\nGamepad: d-pad moves, A presses, B goes back",
         26, rect([0, 0], [0, 0], [0, 0], [820, 120], [106, 50]), "LowerLeft", [1, 1, 1, 0.85], lineSpacing=1.25),
])

# ---- settings
rows = [
    ("auto", "toggle", "Auto-fire", "OnAutoshootValueChanged"),
    ("touchS", "slider", "Touch look speed", "OnTouchpadSensitivityChanged", 5, 60),
    ("touchAS", "slider", "Touch aiming speed", "OnTouchpadAimingSensitivityChanged", 2, 40),
    ("mouseS", "slider", "Mouse look speed", "OnMouseSensitivityChanged", 1, 12),
    ("invertY", "toggle", "Invert mouse Y", "OnInvertYChanged"),
    ("master", "slider", "Master volume", "OnMasterVolumeChanged", 0, 100),
    ("effects", "slider", "Effects volume", "OnEffectsVolumeChanged", 0, 100),
    ("fullscreen", "toggle", "Fullscreen", "OnFullscreenChanged"),
]
settings_children = header("SETTINGS", "Kept as you change them") + [
    ui("Panel", [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [1720, 530], [0, -35]), {"type": "Image", "color": PANEL, "raycastTarget": False}]),
    text("Play Heading", "CONTROLS AND SOUND", 34, rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [820, 50], [-400, 196]), color=GOLD, bold=True),
    text("Keys Heading", "KEYS", 34, rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [640, 50], [520, 196]), color=GOLD, bold=True)]
y = 150
for r in rows:
    if r[1] == "toggle": settings_children.append(toggle(r[0], r[2], y, "settings_screen", r[3], x=-400))
    else: settings_children.append(slider(r[0], r[2], y, r[4], r[5], "settings_screen", r[3], x=-400))
    y -= 50
settings_children.append(ui("Quality Row", [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [820, 46], [-400, y])], [
    text("Label", "Shadows", 30, rect([0, 0], [0, 1], [0, 0.5], [400, 0], [0, 0])),
    text("Value", "High", 30, rect([0, 0], [0, 1], [0, 0.5], [220, 0], [420, 0]), color=GOLD, oid="quality_text"),
    button("quality", "CHANGE", rect([1, 0.5], [1, 0.5], [1, 0.5], [180, 44], [0, 0]), "settings_screen", "Settings", "OnQualityNext", [0.85, 0.87, 0.9, 1], size=28)]))
keys = [("Run", "Run"), ("Jump", "Jump"), ("Crouch", "Crouch / stand"), ("Reload", "Reload"), ("Grenade", "Grenade"),
        ("Wheel", "Weapon wheel"), ("Drop", "Drop weapon"), ("Vehicle", "Get in / out")]
ky = 150
for action, label in keys:
    oid = "key_" + action.lower()
    settings_children.append(ui(label + " Key", [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [640, 46], [520, ky])], [
        text("Label", label, 30, rect([0, 0], [0, 1], [0, 0.5], [360, 0], [0, 0])),
        ui("Key Button", [rect([1, 0.5], [1, 0.5], [1, 0.5], [240, 44], [0, 0]), {"type": "Image", "color": [1, 1, 1, 0]},
                          {"type": "Button", "targetGraphic": oid + "_face", "onClick": {"calls": [call(oid, "KeyBindButton", "OnListen")]},
                           "colors": {"normal": WHITE, "highlighted": [1, 0.9, 0.75, 1], "pressed": [0.8, 0.7, 0.55, 1], "disabled": WHITE}},
                          {"type": "ButtonScale", "target": oid + "_face"},
                          {"type": "KeyBindButton", "action": action, "label": oid + "_label"}],
           [ui("Face", [stretch(), {"type": "Image", "color": [0.85, 0.87, 0.9, 1], "raycastTarget": False}],
               [text("Label", "", 26, stretch(), "MiddleCenter", DARK, True, oid=oid + "_label")], oid=oid + "_face")], oid=oid)]))
    ky -= 50
settings_children.append(text("Keys Hint", "Press a key button, then the new key (Esc keeps the old one).", 22,
                              rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [640, 40], [520, ky + 2]), "MiddleLeft", [1, 1, 1, 0.7]))
settings_children.append(back("settings_back", "settings_screen", "Settings"))
settings = screen("settings_screen", "Settings", {
    "autoShootToggle": "auto", "touchpadSensitivitySlider": "touchS", "touchpadAimingSensitivitySlider": "touchAS",
    "masterVolumeSlider": "master", "effectsVolumeSlider": "effects", "mouseSensitivitySlider": "mouseS",
    "invertYToggle": "invertY", "fullscreenToggle": "fullscreen", "qualityText": "quality_text"}, settings_children)

# ---- weapons (the screen shows the stand; the stand lives under the camera)
weapon_screen = screen("weapon_screen", "MenuWeaponChoose", {
    "infoText": "weapon_name", "figuresText": "weapon_figures", "weapons": ["w_rifle", "w_pistol", "w_marksman"], "stand": "stand"},
    header("CHOOSE A WEAPON", "You start the level with it in hand") + [
        text("Name", "", 72, rect([0.5, 0], [0.5, 0], [0.5, 0], [760, 100], [0, 215]), "MiddleCenter", bold=True, oid="weapon_name"),
        ui("Figures Panel", [rect([0.5, 0], [0.5, 0], [0.5, 0], [980, 110], [0, 70]), {"type": "Image", "color": PANEL, "raycastTarget": False}],
           [text("Figures", "", 32, rect([0, 0], [1, 1], [0.5, 0.5], [-40, -20], [0, 0]), "MiddleCenter", WHITE, oid="weapon_figures")]),
        back("weapon_back", "weapon_screen", "MenuWeaponChoose"), play("weapon_play", "weapon_screen", "MenuWeaponChoose"),
    ] + arrows("weapon", "weapon_screen", "MenuWeaponChoose", 40, 480))

# ---- locations
levels = [("sandbox", 1, "TRAINING GROUND\nA range and a turret that fights back. Learn the weapons here."),
          ("town", 2, "TOWN\nSoldiers hold the streets and arrive in waves. Keep to cover."),
          ("outskirts", 3, "OUTSKIRTS\nFarmland at dusk, overrun by zombies. Clear every one.")]
location_screen = screen("location_screen", "LocationChoose", {
    "locationInfoText": "location_info", "locationImage": "location_image",
    "locations": [{"image": {"texture": f"assets/textures/locations/{n}.png"}, "sceneIndex": i, "info": info} for n, i, info in levels]},
    header("CHOOSE A LOCATION", "Where the fight is") + [
        ui("Frame", [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [860, 484], [0, 50]), {"type": "Image", "color": [0.9, 0.92, 0.95, 1], "raycastTarget": False}],
           [ui("Picture", [rect([0, 0], [1, 1], [0.5, 0.5], [-20, -20], [0, 0]), {"type": "Image", "color": WHITE, "raycastTarget": False}], oid="location_image")]),
        ui("Info Panel", [rect([0.5, 0.5], [0.5, 0.5], [0.5, 1], [860, 150], [0, -206]), {"type": "Image", "color": PANEL, "raycastTarget": False}],
           [text("Info", "", 36, rect([0, 0], [1, 1], [0.5, 0.5], [-60, -20], [0, 0]), "MiddleCenter", WHITE, oid="location_info", lineSpacing=1.25)]),
        back("location_back", "location_screen", "LocationChoose"), play("location_play", "location_screen", "LocationChoose", "PLAY"),
    ] + arrows("location", "location_screen", "LocationChoose", 50, 560))

# ---- loading
bar_fill = "bar_fill"
loading_screen = screen("loading_screen", "MenuDownloading", {"progressBar": "bar", "progressText": "bar_text", "errorText": "load_error"}, [
    ui("Dim", [stretch(), {"type": "Image", "color": [0.03, 0.035, 0.05, 0.9], "raycastTarget": False}]),
    text("Loading", "LOADING", 96, rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [1000, 130], [0, 120]), "MiddleCenter", WHITE, True),
    ui("Bar", [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [1000, 44], [0, -10]),
               {"type": "Slider", "minValue": 0, "maxValue": 100, "value": 0, "wholeNumbers": True, "interactable": False, "navigation": "None", "fillRect": bar_fill}],
       [ui("Background", [stretch(), {"type": "Image", "color": [0.16, 0.18, 0.22, 1], "raycastTarget": False}]),
        ui("Fill Area", [stretch()], [ui("Fill", [rect([0, 0], [0, 1], [0.5, 0.5], [0, 0], [0, 0]), {"type": "Image", "color": ORANGE, "raycastTarget": False}], oid=bar_fill)])], oid="bar"),
    text("Percent", "0%", 44, rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [400, 70], [0, -90]), "MiddleCenter", GOLD, True, oid="bar_text"),
    text("Error", "", 30, rect([0.5, 0.5], [0.5, 0.5], [0.5, 1], [1400, 200], [0, -160]), "UpperCenter", [1, 0.55, 0.45, 1], oid="load_error"),
])

offline = ui("Offline Notice", [rect([1, 1], [1, 1], [1, 1], [520, 70], [-40, -40]), {"type": "Image", "color": [0.55, 0.12, 0.1, 0.85], "raycastTarget": False}],
             [text("Label", "No network: playing offline", 30, stretch(), "MiddleCenter", WHITE, True)], oid="offline_notice", active=False)
title["children"].append(offline)

canvas = ui("Menu Canvas", [stretch(), {"type": "Canvas", "referenceResolution": [1920, 1080], "matchWidthOrHeight": 0.5}, {"type": "CanvasManager"}],
            [title, settings, weapon_screen, location_screen, loading_screen])

# ---- the 3D set: home's corner of the training ground, seen from a camera turning about it
home = load("assets/scenes/home.json")
keep = [o for o in home["objects"] if o["name"] in ("Environment", "Sun", "Ground", "Backdrop")]
for o in keep:
    if o["name"] == "Environment": o["components"].append({"type": "rotatesky", "RotateSpeed": 1.2})

def weapon(oid, path, tag, title, scale):
    t = load(path)
    bullet = load(next(c for c in t["components"] if c["type"] == "PlayerWeapon")["BulletTemplate"])
    damage = next(c for c in bullet["components"] if "damage" in c)["damage"]
    return {"id": oid, "name": title, "tag": tag, "active": False,
            "components": [{"type": "MenuWeaponFigures", "title": title, "damage": damage}],
            "children": [{"template": path, "transform": {"position": [0, 0.0, 0], "rotation": [0, 90, 0], "scale": [scale] * 3}}]}

stand = {"id": "stand", "name": "Weapon Stand", "active": False,
         "transform": {"position": [0, -0.12, 2.6], "rotation": [-6, 0, 0]},
         "children": [
             {"name": "Pedestal", "transform": {"position": [0, -0.3, 0], "scale": [0.55, 0.05, 0.55]},
              "components": [{"type": "MeshRenderer", "mesh": "primitive:Cylinder", "material": "assets/materials/dark_metal.json"}]},
             {"name": "Turntable", "transform": {"position": [0, 0.05, 0]}, "components": [{"type": "Spinner", "degreesPerSecond": 30}],
              "children": [weapon("w_rifle", "assets/templates/weapon_rifle.json", "Rifle", "Rifle", 1.6),
                           weapon("w_pistol", "assets/templates/weapon_pistol.json", "Pistol", "Pistol", 3.2),
                           weapon("w_marksman", "assets/templates/weapon_marksman.json", "MarksmanRifle", "Marksman rifle", 1.3)]}]}

camera = {"name": "Camera Pivot", "transform": {"position": [2.5, 0, 5.5], "rotation": [0, 20, 0]},
          "components": [{"type": "Spinner", "degreesPerSecond": 2.5}],
          "children": [{"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 1.6, -8.5], "rotation": [6, 0, 0]},
                        "components": [{"type": "Camera", "fieldOfView": 50, "nearClipPlane": 0.1, "farClipPlane": 300}, {"type": "AudioListener"}],
                        "children": [stand]}]}

sound = {"name": "Menu Sound", "components": [
    {"type": "AudioSource", "clip": "assets/sounds/ui_click.wav", "playOnAwake": False, "spatialBlend": 0, "ignoreListenerPause": True},
    {"type": "MenuSoundManager", "clickSource": "menu_sound"}], "id": "menu_sound"}
sound["components"][1]["clickSource"] = "menu_sound"

scene = {"comment": "The main menu (build index 0), written by tools/make_menu_scene.py: edit that and run it again.",
         "objects": keep + [camera, canvas, sound, {"name": "Frame Rate", "components": [{"type": "DesiredFrameRate", "frameRate": 60}]},
                            # The account keys are settings (AdsGameId, AdsAppKey): without them nothing is shown.
                            {"name": "Advertising", "components": [{"type": "AdsManager"}, {"type": "MediationAds"}]},
                            {"name": "Network Watch", "components": [{"type": "internetconnect", "offlineNotice": "offline_notice"}]}]}
json.dump(scene, open(os.path.join(ROOT, "assets/scenes/menu.json"), "w"), indent=1)
print("wrote assets/scenes/menu.json")
