#!/usr/bin/env python3
"""The software-rendered sandbox frame of the game as it was before the render work, timed side
by side with the current build on one core.

usage: scripts/bench_render_before.py [BUILD_DIR] [--cpu N] [--rounds R]

The first run builds commit 3ed68d3 (the game before the sky was baked and shadows had levels)
once into build/before-3ed68d3 (a detached git worktree and its own build folder; minutes on two
cores) and later runs reuse it. Each round runs the old and the current game (alternately,
`--offscreen --scene sandbox --size 1280x720`, Mesa's software rasteriser with one thread,
pinned to one core, fresh settings so each draws its desktop look: High shadows for the current
build) for 60 and for 360 frames; the processor time between the two over 300 is one frame,
startup and loading cancelling out. The medians of the rounds are the figures; docs/benchmarks.md
says more. bench.py calls this and puts the figures in its table."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BEFORE = "3ed68d375f46802b893bdcf35e3790164e12f414"  # the parent of the sky's bake into a panorama
CACHE = os.path.join(ROOT, "build", "before-3ed68d3")
SOURCE = os.path.join(CACHE, "src")
OBJ = os.path.join(CACHE, "obj")
SHORT, LONG = 60, 360  # frames: the difference is the steady sandbox, past loading and the sky's bake


def say(text):
    print(f"[render before] {text}", flush=True)


def git(*args, **kw):
    return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True, **kw)


def checkout():
    """The old sources in the cache folder; None and a reason when the history lacks them."""
    if not shutil.which("git") or git("cat-file", "-e", BEFORE + "^{commit}").returncode != 0:
        return None, f"commit {BEFORE[:7]} is not in this clone's history (shallow clone?)"
    # Its own .git file, or git would answer for the checkout that holds build/.
    head = subprocess.run(["git", "-C", SOURCE, "rev-parse", "HEAD"], capture_output=True, text=True)
    if os.path.exists(os.path.join(SOURCE, ".git")) and head.returncode == 0 and head.stdout.strip() == BEFORE:
        return SOURCE, ""
    say(f"checking out {BEFORE[:7]} into {os.path.relpath(SOURCE, ROOT)}")
    shutil.rmtree(SOURCE, ignore_errors=True)
    # -f: a `make clean` leaves the worktree registered but missing.
    r = git("worktree", "add", "-f", "--detach", SOURCE, BEFORE)
    if r.returncode != 0:
        return None, "git worktree add failed: " + r.stderr.strip().splitlines()[-1]
    return SOURCE, ""


def build(jobs):
    """The old `rimfire` target, built once; ninja finds nothing to do on later runs."""
    exe = os.path.join(OBJ, "rimfire")
    fresh = not os.path.exists(exe)
    log = os.path.join(CACHE, "build.log")
    if fresh:
        say(f"building the game as of {BEFORE[:7]} into {os.path.relpath(OBJ, ROOT)} (once; a few minutes "
            f"on two cores, log in {os.path.relpath(log, ROOT)})")
    with open(log, "w") as out:
        if not os.path.exists(os.path.join(OBJ, "build.ninja")):
            # The project's default preset: Ninja, optimised with debug info.
            r = subprocess.run(["cmake", "-S", SOURCE, "-B", OBJ, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                               stdout=out, stderr=subprocess.STDOUT)
            if r.returncode != 0:
                return None, f"configuring the old build failed (see {log})"
        p = subprocess.Popen(["cmake", "--build", OBJ, "-j", str(jobs), "--target", "rimfire"], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        shown = -1
        for line in p.stdout:
            out.write(line)
            m = re.match(r"\[(\d+)/(\d+)\]", line)
            if fresh and m:
                tenth = int(m.group(1)) * 10 // int(m.group(2))
                if tenth > shown:
                    shown = tenth
                    say(f"  {tenth * 10}% ({m.group(1)}/{m.group(2)} steps)")
        if p.wait() != 0:
            return None, f"building the old game failed (see {os.path.relpath(log, ROOT)})"
    if fresh:
        say("old build ready; later runs reuse it")
    return exe, ""


def processor_seconds(exe, cwd, frames, cpu):
    """User and system time of one whole run of the sandbox, pinned to `cpu`."""
    prefs = tempfile.mkdtemp(prefix="rimfire_before_")
    env = dict(os.environ, LP_NUM_THREADS="0", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    cmd = [exe, "--offscreen", "--scene", "sandbox", "--frames", str(frames), "--dt", "0.016666", "--size",
           "1280x720", "--prefs", prefs]
    pin = (lambda: os.sched_setaffinity(0, {int(cpu)})) if cpu is not None else None
    try:
        p = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             preexec_fn=pin)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    finally:
        shutil.rmtree(prefs, ignore_errors=True)
    if p.returncode != 0:
        raise RuntimeError(f"{exe} exited with {p.returncode}")
    return usage.ru_utime + usage.ru_stime


def round_ms(games, cpu, flip):
    """One round: each game's frame in ms. The runs alternate between the games (the order
    turned every other round), so a machine getting busier or quieter weighs on both alike."""
    order = list(reversed(games)) if flip else games
    seconds = {}
    for frames in (LONG, SHORT):
        for name, exe, cwd in order:
            seconds[name, frames] = processor_seconds(exe, cwd, frames, cpu)
    return {name: (seconds[name, LONG] - seconds[name, SHORT]) / (LONG - SHORT) * 1000 for name, _, _ in games}


def measure(build_dir, cpu, rounds=5, jobs=None):
    """{"old_ms", "new_ms", "ratio", "rounds"} or {"note"} saying why there is no side-by-side."""
    new = os.path.abspath(os.path.join(build_dir, "rimfire"))
    if not os.access(new, os.X_OK):
        return {"note": f"no current game at {new}"}
    src, why = checkout()
    if not src:
        return {"note": why}
    jobs = jobs or int(os.environ.get("JOBS") or 0) or os.cpu_count() or 2
    old, why = build(jobs)
    if not old:
        return {"note": why}
    where = f"on core {cpu}" if cpu is not None else "unpinned"
    say(f"timing the old and the current sandbox at 1280x720, {rounds} rounds {where} "
        f"({SHORT} and {LONG} frames each, about a minute a round)")
    olds, news = [], []
    try:
        for i in range(rounds):
            # Each binary runs in its own source tree, so it finds its own assets.
            ms = round_ms([("old", old, src), ("new", new, ROOT)], cpu, i % 2 == 1)
            olds.append(ms["old"])
            news.append(ms["new"])
            say(f"  round {i + 1}: old {olds[-1]:.1f} ms, new {news[-1]:.1f} ms a frame ({news[-1] / olds[-1]:.2f}x)")
    except RuntimeError as e:
        return {"note": f"a sandbox run failed: {e}"}
    o, n = statistics.median(olds), statistics.median(news)
    return {"old_ms": o, "new_ms": n, "ratio": n / o, "rounds": rounds}


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("build", nargs="?", default="build/default")
    p.add_argument("--cpu", default=os.environ.get("BENCH_CPU", "2"))
    p.add_argument("--rounds", type=int, default=5)
    a = p.parse_args()
    r = measure(a.build, None if a.cpu in ("", "none") else a.cpu, a.rounds)
    if "note" in r:
        say(f"no side-by-side: {r['note']}")
        return 1
    print(f"sandbox 1280x720 software frame, processor time, median of {r['rounds']} rounds: "
          f"before {r['old_ms']:.1f} ms, now (High) {r['new_ms']:.1f} ms, ratio {r['ratio']:.2f}x (target <= 0.60x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
