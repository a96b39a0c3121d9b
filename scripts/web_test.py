#!/usr/bin/env python3
"""The browser test: headless Chromium on a loopback server plays a touch script on the sandbox
(the stick walks the player, a second finger fires), and its trace (read from the console) must
match the native game's run of the same script: the same events in the same order, positions
within a small tolerance. The screenshot of the page must not be blank. The figures (download
size gzipped, page-to-game time, frame time) go to build/web-test/web_stats.json.

    scripts/web_test.py [NATIVE_BUILD]     (default build/default; build/web must be built)
"""
import gzip
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import zlib
from functools import partial

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NATIVE = os.path.join(ROOT, sys.argv[1] if len(sys.argv) > 1 else "build/default", "rimfire")
SITE = os.path.join(ROOT, "build/web")
OUT = os.path.join(ROOT, "build/web-test")
W, H = 1280, 720
SCALE = 2.0 / 3.0  # the HUD canvas at this size
FRAMES = 210
POSITION_TOLERANCE = 0.35  # metres: the browser's touches can land a frame apart


def finger(frame, fid, at, phase):
    return {"frame": frame, "touch": {"id": fid, "x": at[0], "y": at[1], "phase": phase}}


def script():
    stick = (300 * SCALE / W, 350 * SCALE / H)
    fire = (1 - 250 * SCALE / W, 330 * SCALE / H)
    walk = (stick[0], stick[1] + 70 / H)
    return {"events": [
        finger(5, 3, (0.5, 0.9), "down"), finger(6, 3, (0.5, 0.9), "up"),  # wakes the touch layout
        finger(40, 0, stick, "down"), finger(41, 0, walk, "move"),
        finger(60, 1, fire, "down"), finger(110, 1, fire, "up"), finger(130, 0, walk, "up")]}


def records(path):
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("{"):
                try:
                    out.append(json.loads(line))
                except json.JSONDecodeError:
                    pass
    return out


def collapsed(names):
    """Event names with repeats in a row made one: a request raised each frame a finger is down
    may run a frame longer or shorter when the browser's touch lands a frame apart."""
    return [n for i, n in enumerate(names) if i == 0 or names[i - 1] != n]


def positions(recs):
    """{frame: {object: [x, y, z]}} of every state sample's positions."""
    out = {}
    for r in recs:
        if "state" not in r:
            continue
        got = {}
        for obj, comps in r["state"].items():
            for comp in comps.values():
                p = comp.get("position") if isinstance(comp, dict) else None
                if isinstance(p, list) and len(p) == 3 and all(isinstance(v, (int, float)) for v in p):
                    got[obj] = p
        out[r["frame"]] = got
    return out


def png_pixels(path):
    """(width, height, rows of RGB(A) bytes) of an 8-bit PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, w, h, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, color = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and color in (2, 6), "unexpected PNG format"
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * channels, [], bytearray(w * channels)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, channels, rows


def not_blank(path):
    """A picture, not one flat colour: many distinct colours over a grid of samples."""
    w, h, ch, rows = png_pixels(path)
    seen = set()
    for y in range(0, h, max(1, h // 40)):
        for x in range(0, w, max(1, w // 40)):
            seen.add(bytes(rows[y][x * ch:x * ch + 3]))
    return len(seen), w, h


def serve(directory):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = partial(Quiet, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    if not shutil.which("chromium") or not os.path.exists(os.path.join(SITE, "rimfire.wasm")):
        print("web test: skipped (no Chromium or no build/web; ./run web builds it)")
        return 0
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    tmp = tempfile.mkdtemp(prefix="rimfire-web-test-")
    try:
        script_path = os.path.join(OUT, "touch_script.json")
        json.dump(script(), open(script_path, "w"), indent=1)
        dt = "0.0166667"
        common = ["--scene", "sandbox", "--dt", dt, "--state-every", "10"]
        native_trace = os.path.join(OUT, "native_trace.jsonl")
        subprocess.run([NATIVE, "--headless", *common, "--size", f"{W}x{H}", "--frames", str(FRAMES + 60),
                        "--input", script_path, "--trace", native_trace, "--prefs", tmp],
                       check=True, cwd=ROOT, env={**os.environ, "ALSOFT_DRIVERS": "null", "SDL_AUDIODRIVER": "dummy"},
                       stdout=subprocess.DEVNULL)
        server = serve(SITE)  # loopback only
        url = "http://127.0.0.1:%d/index.html?args=%s" % (
            server.server_address[1], "+".join(common + ["--trace", "/dev/stdout"]))
        env = {**os.environ, "WEB_VERBOSE": "0"}
        # Node 20 has a WebSocket behind a flag; older Node refuses the flag (the driver has its own).
        flag = ["--experimental-websocket"] if subprocess.run(
            ["node", "--experimental-websocket", "-e", "0"], stderr=subprocess.DEVNULL).returncode == 0 else []
        r = subprocess.run(["node", *flag, os.path.join(ROOT, "scripts/web_browser.mjs"),
                            "touch", url, OUT, f"{W}x{H}", script_path], env=env, text=True,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        server.shutdown()
        if r.returncode != 0:
            print(r.stdout)
            print("web test: FAILED (the browser run)")
            return 1
        native, web = records(native_trace), records(os.path.join(OUT, "web_trace.jsonl"))
        last = FRAMES
        ne = [e for r in native if "event" in r and r["frame"] <= last for e in [r["event"]]]
        we = [e for r in web if "event" in r and r["frame"] <= last for e in [r["event"]]]
        failures = []
        if "PlayerFire" not in ne:
            failures.append("the native run never fired: the script misses the controls")
        if collapsed(ne) != collapsed(we):
            failures.append("events differ:\n  native %s\n  web    %s" % (collapsed(ne), collapsed(we)))
        np_, wp = positions(native), positions(web)
        compared = 0
        for frame, objs in np_.items():
            if frame > last or frame not in wp:
                continue
            for name, p in objs.items():
                q = wp[frame].get(name)
                if q is None:
                    failures.append(f"frame {frame}: {name} missing in the browser's trace")
                    continue
                d = max(abs(a - b) for a, b in zip(p, q))
                compared += 1
                if d > POSITION_TOLERANCE:
                    failures.append(f"frame {frame}: {name} at {q} in the browser, {p} natively")
        if compared == 0:
            failures.append("no positions to compare")
        colours, sw, sh = not_blank(os.path.join(OUT, "web.png"))
        if colours < 20:
            failures.append(f"the screenshot looks blank ({colours} colours)")
        stats = json.load(open(os.path.join(OUT, "web_stats.json")))
        size = sum(len(gzip.compress(open(os.path.join(SITE, f), "rb").read(), 6))
                   for f in ("rimfire.wasm", "rimfire.js", "rimfire.data", "index.html"))
        stats["downloadGzipMB"] = round(size / 1048576, 2)
        json.dump(stats, open(os.path.join(OUT, "web_stats.json"), "w"))
        print("web test: %d events, %d positions compared; download %.2f MB gzipped, page to game %.0f ms, "
              "frame %.2f ms (SwiftShader, %dx%d)" % (len(ne), compared, stats["downloadGzipMB"], stats["menuMs"],
                                                   stats["frameMs"], W, H))
        for f in failures[:20]:
            print("web test: " + f)
        print("web test: " + ("FAILED" if failures else "passed"))
        return 1 if failures else 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
