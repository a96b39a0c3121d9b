#!/usr/bin/env python3
"""Renders the location screen's pictures from the levels themselves: each level without its
player, HUD and game flow, seen from a camera placed over it, saved by the game's own
screenshot path as assets/textures/locations/NAME.png.
Run from the repository root after a build: python3 tools/render_location_pictures.py"""
import json, math, os, subprocess, sys, tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME = os.path.join(ROOT, "build/default/rimfire")
# Where each picture is taken from and what it looks at (metres, level coordinates).
VIEWS = {
    "sandbox": ((-22, 14, -18), (4, 0, 18)),
    "town": ((-30, 22, -30), (0, 0, 10)),
    "outskirts": ((-26, 12, -20), (0, 0, 25)),
}
DROP_NAMES = {"GameManager", "DesktopInput", "Camera Rig", "Soldier Debug View", "Objective"}
DROP_TEMPLATES = ("assets/templates/player.json", "assets/templates/hud/player_canvas.json")

def look(eye, at):
    dx, dy, dz = (a - e for a, e in zip(at, eye))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))  # positive pitches down
    return [round(pitch, 2), round(yaw, 2), 0]

def main():
    out_dir = os.path.join(ROOT, "assets/textures/locations")
    os.makedirs(out_dir, exist_ok=True)
    for name, (eye, at) in VIEWS.items():
        scene = json.load(open(os.path.join(ROOT, f"assets/scenes/{name}.json")))
        scene["objects"] = [o for o in scene["objects"]
                            if o.get("name") not in DROP_NAMES and o.get("template") not in DROP_TEMPLATES]
        scene["objects"].append({"name": "Picture Camera", "tag": "MainCamera",
                                 "transform": {"position": list(eye), "rotation": look(eye, at)},
                                 "components": [{"type": "Camera", "fieldOfView": 55, "nearClipPlane": 0.3, "farClipPlane": 400}]})
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            json.dump(scene, f)
        png = os.path.join(out_dir, f"{name}.png")
        subprocess.run([GAME, "--offscreen", "--scene-file", f.name, "--size", "960x540", "--screenshot", png,
                        "--at-frame", "30", "--frames", "31", "--prefs", tempfile.mkdtemp()], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.unlink(f.name)
        print("wrote", os.path.relpath(png, ROOT))

if __name__ == "__main__":
    sys.exit(main())
