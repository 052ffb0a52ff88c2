#!/usr/bin/env python3
"""Runs the field workload on our engine layer (peer_field_bench) beside the same script on Godot 3
(godot3-server, whose 3D physics is Bullet), taking turns, and prints the medians of both per step and
their ratio for each field size. The enters of the two are printed as well: they should be equal.

    bench/compare_peer.py                      # N = 500, 5000, 20000; 3600 steps; 5 runs of each
    bench/compare_peer.py --runs 3 --sizes 500,5000
    bench/compare_peer.py --baseline /tmp/before/build/bench/peer_field_bench   # an older build too

Ours is run from build/bench (build it first); the peer script is ../shared/peer/field_bench.gd next to
the repository unless --peer-script says otherwise. Without godot3-server (Debian: apt-get install
godot3-server) our figures are printed alone and the script says so and exits with status 1.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINE = re.compile(r"per_step_us=([0-9.eE+-]+) enters=(\d+)")
EXTRA = re.compile(r"(first_physics_us|median_physics_us|slowest_physics_us)=([0-9.eE+-]+)")


def run(command):
    """One run: (per-step microseconds, enters, {extra figures}), or exits naming what went wrong."""
    try:
        # In a scratch folder: the peer leaves a logs/ folder wherever it runs.
        with tempfile.TemporaryDirectory() as scratch:
            done = subprocess.run(command, capture_output=True, text=True, timeout=600, cwd=scratch)
    except FileNotFoundError:
        sys.exit(f"compare_peer: cannot run {command[0]}")
    out = done.stdout + done.stderr
    found = LINE.search(out)
    if done.returncode != 0 or not found:
        sys.exit(f"compare_peer: {' '.join(command)} gave no figures (exit {done.returncode}):\n{out[-2000:]}")
    extra = {k: float(v) for k, v in EXTRA.findall(out)}
    return float(found.group(1)), int(found.group(2)), extra


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="500,5000,20000", help="field sizes, comma-separated")
    parser.add_argument("--steps", type=int, default=3600)
    parser.add_argument("--runs", type=int, default=5, help="runs of each program per size")
    parser.add_argument("--ours", default=os.path.join(ROOT, "build", "bench", "peer_field_bench"))
    parser.add_argument("--baseline", help="another build of peer_field_bench to run alongside")
    parser.add_argument("--peer-script", default=os.path.join(os.path.dirname(ROOT), "shared", "peer",
                                                              "field_bench.gd"))
    parser.add_argument("--godot", default="godot3-server")
    args = parser.parse_args()

    sizes = [int(n) for n in args.sizes.split(",")]
    for program in [args.ours] + ([args.baseline] if args.baseline else []):
        if not os.access(program, os.X_OK):
            sys.exit(f"compare_peer: {program} is missing; build it (cmake --build build --target peer_field_bench)")
    peer = shutil.which(args.godot)
    if not peer:
        print(f"compare_peer: {args.godot} is not installed, so there is no peer to compare with "
              "(Debian: apt-get install godot3-server). Our figures alone follow.")
    elif not os.path.isfile(args.peer_script):
        print(f"compare_peer: the peer script {args.peer_script} is missing (--peer-script). Our figures alone "
              "follow.")
        peer = None

    programs = {"ours": lambda n: [args.ours, str(n), str(args.steps)]}
    if args.baseline:
        programs["baseline"] = lambda n: [args.baseline, str(n), str(args.steps)]
    if peer:
        # The peer script reads its arguments after "--"; it runs headless at a fixed 60 steps a second.
        programs["peer"] = lambda n: [peer, "--fixed-fps", "60", "-s", args.peer_script, "--", str(n),
                                      str(args.steps)]

    print(f"{args.steps} steps, median of {args.runs} runs each, taken in turn; µs per step")
    header = f"{'N':>6} {'ours':>9}"
    if args.baseline:
        header += f" {'baseline':>9} {'baseline/ours':>13}"
    if peer:
        header += f" {'peer':>9} {'peer/ours':>10}"
    header += "   enters (each program)   physics step alone, µs: first / median / slowest"
    print(header)
    for n in sizes:
        figures = {name: [] for name in programs}
        enters = {name: set() for name in programs}
        extras = {name: [] for name in programs}
        for _ in range(args.runs):
            for name, command in programs.items():
                us, entered, extra = run(command(n))
                figures[name].append(us)
                enters[name].add(entered)
                if extra:
                    extras[name].append(extra)
        med = {name: statistics.median(v) for name, v in figures.items()}
        row = f"{n:>6} {med['ours']:>9.2f}"
        if args.baseline:
            row += f" {med['baseline']:>9.2f} {med['baseline'] / med['ours']:>12.1f}x"
        if peer:
            row += f" {med['peer']:>9.1f} {med['peer'] / med['ours']:>9.0f}x"
        seen = "/".join(",".join(str(e) for e in sorted(enters[name])) for name in programs)
        same = len(set().union(*enters.values())) == 1
        row += f"   {seen}{'' if same else ' (DIFFER)'}"
        for name in ("ours", "baseline"):
            if extras.get(name):
                row += f"   {name} " + " / ".join(
                    f"{statistics.median(e[k] for e in extras[name]):.4g}"
                    for k in ("first_physics_us", "median_physics_us", "slowest_physics_us"))
        print(row, flush=True)
    return 0 if peer else 1


if __name__ == "__main__":
    sys.exit(main())
