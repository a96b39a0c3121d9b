#!/usr/bin/env python3
"""Runs every benchmark program of a build pinned to one core, then prints the figures the
targets are about side by side: ours, what we compare with, the ratio and the target.

usage: scripts/bench.py [BUILD_DIR] [--cpu N] [--filter REGEX] [--no-before]
BENCH_CPU picks the core too (default 2); docs/benchmarks.md says what each benchmark measures.
The software-rendered sandbox frame is also timed side by side with the game before the render
work (scripts/bench_render_before.py, which builds that commit once); --no-before skips it."""
import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_render_before  # noqa: E402


def run_all(build, cpu, regex):
    results = {}
    for program in sorted(glob.glob(os.path.join(build, "bench", "bm_*"))):
        if not os.access(program, os.X_OK):
            continue
        print(f"== {program}", flush=True)
        with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
            path = out.name
        cmd = [program, f"--benchmark_out={path}", "--benchmark_out_format=json"]
        if regex:
            cmd.append(f"--benchmark_filter={regex}")
        if cpu is not None and shutil.which("taskset"):
            cmd = ["taskset", "-c", str(cpu)] + cmd
        subprocess.run(cmd, check=False)
        try:
            with open(path) as f:
                for b in json.load(f).get("benchmarks", []):
                    results[b["name"].split("/iterations:")[0].split("/manual_time")[0]] = b
        except (OSError, ValueError):
            pass
        os.unlink(path)
    return results


def web_figures(build):
    """The browser test's figures, when the browser build and Chromium are here (./run web)."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not shutil.which("chromium") or not os.path.exists(os.path.join(root, "build/web/rimfire.wasm")):
        return None
    print("== browser test (scripts/web_test.py)", flush=True)
    if subprocess.run([sys.executable, os.path.join(root, "scripts/web_test.py"), build], cwd=root).returncode != 0:
        return None
    with open(os.path.join(root, "build/web-test/web_stats.json")) as f:
        return json.load(f)


def ms(b):
    """A benchmark's time per iteration in milliseconds."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def summary(r):
    rows = []  # (figure, ours, compared with, ratio, target, verdict)

    def get(name, counter=None):
        b = r.get(name)
        if b is None:
            return None
        return ms(b) if counter is None else b.get(counter)

    def row(figure, ours, other=None, target="-", limit=None, on="ratio", unit="ms"):
        """`limit` bounds the ratio (on="ratio") or our own figure (on="ours")."""
        if ours is None:
            return
        ratio = ours / other if other else None
        checked = ratio if on == "ratio" else ours
        verdict = "" if limit is None or checked is None else ("ok" if checked <= limit else "MISSED")
        fmt = lambda v: "-" if v is None else (f"{v:.3f} {unit}" if unit == "ms" else f"{v:.1f} {unit}" if unit
                                               else f"{v:g}")
        rows.append((figure, fmt(ours), fmt(other), "-" if ratio is None else f"{ratio:.2f}x", target, verdict))

    row("raycasts: engine / Bullet direct", get("BM_RaycastEngine"), get("BM_RaycastBulletDirect"), "<= 1.15x", 1.15)
    row("200 character movers", get("BM_CharacterMovers"), None, "< 1 ms", 1.0, on="ours")
    limits = {("full", 200): 1.0, ("move", 200): 0.6, ("soldier", 200): 2.0}
    for v in ("full", "move", "soldier"):
        for n in (50, 200, 400):
            name = f"BM_CrowdStress/{v}/{n}"
            limit = limits.get((v, n))
            row(f"crowd {v} @{n} (against the peer)" if get(name, "peer_ms") else f"crowd {v} @{n}", get(name),
                get(name, "peer_ms"), f"<= {limit} ms" if limit else "-", limit, on="ours")
        grow = v == "full"
        # The growth from the two crowds run in turn (BM_CrowdGrowth), then from the figures
        # above, taken apart; beside them, from the median frame of each least disturbed run, as
        # the peer's were.
        g = f"BM_CrowdGrowth/{v}"
        if get(g) is not None:
            row(f"crowd {v} growth 400/200 (run in turn)", get(g, "ms_400"), get(g, "ms_200"),
                "<= 2.1x" if grow else "-", 2.1 if grow else None)
            row(f"crowd {v} growth 400/200 (run in turn, run medians)", get(g, "run_median_ms_400"),
                get(g, "run_median_ms_200"))
        row(f"crowd {v} growth 400/200 (figures above)", get(f"BM_CrowdStress/{v}/400"),
            get(f"BM_CrowdStress/{v}/200"))
    b = r.get("BM_CrowdStress/full/200")
    if b:
        rows.append(("crowd full @200 counters", f"sees {b.get('sees', 0):.0f} hears {b.get('hears', 0):.0f} "
                     f"wp {b.get('wp_switches', 0):.0f} fallen {b.get('fallen', 0):.0f}",
                     "sees ~25000 hears ~390 wp ~1040 fallen 0", "-", "fallen 0",
                     "ok" if b.get("fallen", 1) == 0 else "MISSED"))
    row("200 soldiers in the town", get("BM_Soldiers/200"), None, "<= 2.0 ms", 2.0, on="ours")
    for n in (200, 400):
        row(f"nav agents @{n}: engine / DetourCrowd", get(f"BM_NavAgentsEngine/{n}"),
            get(f"BM_NavAgentsDetourCrowd/{n}"), "<= 1.2x", 1.2)
    # Twice the agents in the same field also meet twice as many neighbours: about linear.
    row("nav agents engine growth 400/200", get("BM_NavAgentsEngine/400"), get("BM_NavAgentsEngine/200"),
        "<= 2.2x", 2.2)
    row("nav agents DetourCrowd growth 400/200", get("BM_NavAgentsDetourCrowd/400"), get("BM_NavAgentsDetourCrowd/200"))
    row("sandbox headless frame (against before)", get("BM_SandboxFrame", "frame_us"),
        get("BM_SandboxFrame", "today_us"), "<= 0.33x", 1 / 3, unit="us")
    row("sandbox headless allocations a frame", get("BM_SandboxFrame", "allocs_per_frame"),
        get("BM_SandboxFrame", "today_allocs_per_frame"), "0", 0, on="ours", unit="")
    row("sandbox headless frames that allocate", get("BM_SandboxFrame", "frames_allocating"), None, "0", 0,
        on="ours", unit="")
    levels = {"0": "shadows off", "1": "low shadows", "2": "medium shadows", "3": "high shadows"}
    # The target: the desktop's default look (High) against the game before the render work, both
    # built and run side by side now (bench_render_before.py); without that, the benchmark's fixed
    # figure from before, which drifts with the machine and its load.
    before = r.get("before") or {}
    if "ratio" in before:
        row(f"sandbox 1280x720 software frame, high shadows: now / before, side by side "
            f"(processor time, median of {before['rounds']})", before["new_ms"], before["old_ms"], "<= 0.6x", 0.6)
    elif get("BM_SandboxFrameSoftware/3", "cpu_ms") is not None:
        print(f"\nnote: no side-by-side run of the game before the render work ({before.get('note', 'skipped')}); "
              "the high-shadows row compares with the benchmark's fixed figure instead")
        row("sandbox 1280x720 software frame, high shadows (benchmark) / the fixed figure from before",
            get("BM_SandboxFrameSoftware/3", "cpu_ms"), get("BM_SandboxFrameSoftware/3", "today_cpu_ms"), "<= 0.6x", 0.6)
    for soft in sorted((n for n in r if n.startswith("BM_SandboxFrameSoftware")), reverse=True):
        level = levels.get(soft.rsplit("/", 1)[-1], soft)
        default = soft.endswith("/3")
        # Processor time: the one-thread rasteriser's whole work, which a busy machine moves far
        # less than the clock (frame_ms beside it in the benchmark's own output). The fixed
        # figure is only a reference here; the target row is the side-by-side one above.
        if not default or "ratio" in before:  # else the target row above is this one
            row(f"sandbox software frame, {level} (benchmark) / the fixed figure from before", get(soft, "cpu_ms"),
                get(soft, "today_cpu_ms"))
        # The sky's target is about the default look; at cheaper levels its share grows. The share
        # is what the sky adds to whole frames (pairs of frames with and without it); the pass
        # timing's figure, which also counts the waits it puts between passes, is beside it.
        row(f"sandbox software frame, {level}: sky share of whole frames", get(soft, "sky_share"),
            get(soft, "today_sky_share"), "< 0.1" if default else "-", 0.1 if default else None, on="ours", unit="")
        row(f"sandbox software frame, {level}: sky pass share (pass timing)", get(soft, "sky_pass_share"), None,
            on="ours", unit="")

    web = r.get("web")
    if web:
        # The browser build (scripts/web_test.py): SwiftShader in headless Chromium against the
        # native software frame above at the same 1280 x 720 and the desktop's shadow level.
        row("browser download, gzipped", web.get("downloadGzipMB"), None, "<= 15 MB", 15, on="ours", unit="MB")
        row("browser page to game, loopback", web.get("menuMs"), None, "<= 3000 ms", 3000, on="ours")
        row("browser sandbox frame 1280x720 (SwiftShader / native software)", web.get("frameMs"),
            get("BM_SandboxFrameSoftware/3", "frame_ms"), "<= 2.5x", 2.5)

    if not rows:
        return
    widths = [max(len(str(x[i])) for x in rows + [HEADER]) for i in range(len(HEADER))]
    print()
    for line in [HEADER] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(line, widths)).rstrip())


HEADER = ("figure", "ours", "compared with", "ratio", "target", "")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("build", nargs="?", default="build/default")
    p.add_argument("--cpu", default=os.environ.get("BENCH_CPU", "2"))
    p.add_argument("--filter", default=None)
    p.add_argument("--no-before", action="store_true", help="skip the side-by-side run of the game before")
    a = p.parse_args()
    cpu = None if a.cpu in ("", "none") else a.cpu
    results = run_all(a.build, cpu, a.filter)
    if not a.no_before and (a.filter is None or re.search(a.filter, "BM_SandboxFrameSoftware/3")):
        print("== the sandbox frame before the render work, side by side (scripts/bench_render_before.py)", flush=True)
        results["before"] = bench_render_before.measure(a.build, cpu)
        if "note" in results["before"]:
            print(f"no side-by-side: {results['before']['note']}", flush=True)
    web = web_figures(a.build)
    if web:
        results["web"] = web
    summary(results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
