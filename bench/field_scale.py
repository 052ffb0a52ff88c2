#!/usr/bin/env python3
"""Measures what the game costs as its fields grow: the shipped field (1x) beside copies with 10x and 100x
the plants, made by tools/make_assets.py, every figure taken from whole runs of the real binary, and
prints a markdown table of the figures and their ratios to 1x.

    bench/field_scale.py BUILD_DIR                  # 1x, 10x, 100x; 3 rounds, medians
    bench/field_scale.py BUILD_DIR --runs 1 --scales 1,10
    bench/field_scale.py BUILD_DIR --cpus 0,1       # every run pinned to two cores (taskset)

Each round runs every measure once for each scale in turn, so a change in the machine's load falls on
all scales alike; the figures are the medians over the rounds. Frame figures come from the game's
--frame-times file (a line per frame: its work in ms without the pacing wait, and the process's CPU and
the wall time since the frame before); memory from the kernel's peak resident size of the process.

Windowed runs need Xvfb (Debian: apt-get install xvfb); the script starts one virtual screen for all
of them and draws at 540 x 960 on whatever GL it offers (Mesa's llvmpipe). Profiles go to /dev/shm where
there is one, so the game's durable writes do not time the disk. On two cores the default run takes a
few minutes; --runs 1 a third of that.
"""

import argparse
import json
import os
import platform
import signal
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEED = "4"
# The deck's ride to the next field lasts 3 s; a few frames more catch what its last frame leaves.
RIDE_FRAMES = 190
# The first frames of a run build the scene and upload its meshes: left out of the steady figures.
SETTLE_FRAMES = 60
STILL_FRAMES = 240
# Real-time play is timed for this long once its window is open, less its first second.
PACED_SECONDS = 7.0
PACED_SETTLE_MS = 1000.0


def fail(message):
    sys.exit(f"field_scale: {message}")


class Runner:
    def __init__(self, binary, scratch, cpus, display):
        self.binary = binary
        self.scratch = scratch
        self.cpus = cpus
        self.display = display
        self.count = 0

    def run(self, args, assets, window=None, stop_after=None):
        """Runs fieldhop to its end (or, with `stop_after`, to SIGINT that many seconds after its window
        opened): a dict of its frames, journal, peak memory in MB and wall seconds."""
        self.count += 1
        base = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else self.scratch
        data = tempfile.mkdtemp(prefix="field-scale-", dir=base)
        times = os.path.join(self.scratch, f"times-{self.count}.txt")
        command = [self.binary, "--seed", SEED, "--data-dir", data, "--assets", assets, "--frame-times", times,
                   "--hide-fps"] + args
        env = dict(os.environ)
        if window:
            command += ["--window", window]
            env["DISPLAY"] = self.display
        else:
            command += ["--headless"]
        if self.cpus:
            command = ["taskset", "-c", self.cpus] + command
        try:
            log_file = os.path.join(self.scratch, "log.txt")
            with open(log_file, "w") as log:
                start = time.monotonic()
                process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=env)
                if stop_after is not None:
                    wait_for_line(process, log_file, "window: opens")
                    try:
                        process.wait(timeout=stop_after)
                    except subprocess.TimeoutExpired:
                        process.send_signal(signal.SIGINT)
                _, status, usage = os.wait4(process.pid, 0)
                wall = time.monotonic() - start
                process.returncode = os.waitstatus_to_exitcode(status)
            # The bot stopped by a frame count or a signal exits 1 after writing everything: that is expected.
            if process.returncode not in (0, 1) or not os.path.isfile(times):
                with open(os.path.join(self.scratch, "log.txt")) as log:
                    fail(f"{' '.join(command)} ended with {process.returncode}:\n{log.read()[-3000:]}")
            frames = []
            with open(times) as lines:
                for line in lines:
                    _, work, cpu, interval = line.split()
                    frames.append((float(work), float(cpu), float(interval)))
            journal = []
            journal_file = os.path.join(data, "analytics.jsonl")
            if os.path.isfile(journal_file):
                with open(journal_file) as lines:
                    journal = [json.loads(line) for line in lines if line.strip()]
            print(f"field_scale: {wall:6.1f} s  {' '.join(args)} --assets {os.path.basename(assets)}"
                  + (f" --window {window}" if window else ""), file=sys.stderr, flush=True)
            return {"frames": frames, "journal": journal, "rss_mb": usage.ru_maxrss / 1024.0, "wall": wall}
        finally:
            shutil.rmtree(data, ignore_errors=True)
            if os.path.exists(times):
                os.remove(times)


def wait_for_line(process, log_file, text):
    """Until the run's log holds `text` (or the run has ended)."""
    while process.poll() is None:
        with open(log_file) as log:
            if text in log.read():
                return
        time.sleep(0.05)


def frame_of(event):
    # Counted frames are 1/60 s each: an event's game time names the frame it happened in.
    return round(event["game_time"] * 60)


def first(journal, test, after=0):
    for event in journal:
        if frame_of(event) >= after and test(event):
            return frame_of(event)
    return None


def level_change(journal):
    """The frames of the change from level 1 to 2: from the press of NEXT (the interstitial's show, which
    comes with it) to the end of the deck's ride; None when the run did not get there."""
    complete = first(journal, lambda e: e["event"] == "level_complete")
    start = first(journal, lambda e: e["event"] == "level_start" and e["args"].get("level") == 2)
    if complete is None or start is None:
        return None
    press = first(journal, lambda e: e["event"] == "design" and e["args"].get("name") == "iAd:Show", complete)
    return (press if press is not None and press <= start else complete), start + RIDE_FRAMES


def ad_and_play(journal):
    """(the frames the interstitial covers, the frames of play on the first level after settling)."""
    opened = first(journal, lambda e: e["event"] == "design" and e["args"].get("name") == "iAd:Open")
    closed = first(journal, lambda e: e["event"] == "design" and e["args"].get("name") == "iAd:Displayed")
    complete = first(journal, lambda e: e["event"] == "level_complete")
    if opened is None or closed is None or complete is None:
        fail("the bot's run showed no interstitial after its first level; cannot time the ad screen")
    return (opened + 1, closed - 1), (SETTLE_FRAMES + 1, complete - 1)


def span(frames, first_frame, last_frame, column):
    return [f[column] for f in frames[first_frame - 1:last_frame]]


WORK, CPU, INTERVAL = 0, 1, 2


def strip_batching(folder):
    """The same assets with StaticBatchingOnEnable taken off everything, to tell its cost apart."""
    def strip(node):
        if isinstance(node, dict):
            components = node.get("components")
            if isinstance(components, list):
                node["components"] = [c for c in components
                                      if not (isinstance(c, dict) and c.get("type") == "StaticBatchingOnEnable")]
            for value in node.values():
                strip(value)
        elif isinstance(node, list):
            for value in node:
                strip(value)

    for where, _, files in os.walk(folder):
        for name in files:
            if not name.endswith(".json"):
                continue
            path = os.path.join(where, name)
            with open(path) as f:
                text = f.read()
            if "StaticBatchingOnEnable" not in text:
                continue
            content = json.loads(text)
            strip(content)
            with open(path, "w") as f:
                json.dump(content, f, indent=1)


def start_xvfb():
    if not shutil.which("Xvfb"):
        fail("Xvfb is not installed (Debian: apt-get install xvfb); the window's figures need it")
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x2048x24", "-noreset",
                               "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def median(values):
    return statistics.median(values) if values else float("nan")


def machine():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    try:
        with open("/etc/os-release") as release:
            system = next((l.split("=", 1)[1].strip().strip('"') for l in release if l.startswith("PRETTY_NAME")),
                          platform.system())
    except OSError:
        system = platform.system()
    return f"{model}, {os.cpu_count()} cores seen, {system}, load average {os.getloadavg()[0]:.1f} at the start"


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--strip-batching":
        strip_batching(sys.argv[2])
        return
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build folder (its app/fieldhop is run)")
    parser.add_argument("--scales", default="1,10,100", help="plants per shipped plant, comma-separated")
    parser.add_argument("--runs", type=int, default=3, help="rounds; the figures are their medians")
    parser.add_argument("--cpus", help="pin every run to these CPUs (taskset -c), e.g. 0,1 for two cores")
    parser.add_argument("--no-window", action="store_true", help="headless figures only (no Xvfb)")
    args = parser.parse_args()

    binary = os.path.join(args.build, "app", "fieldhop")
    if not os.access(binary, os.X_OK):
        fail(f"{binary} is missing; build it (cmake --build {args.build} --target fieldhop)")
    if args.cpus and not shutil.which("taskset"):
        fail("--cpus needs taskset (util-linux)")
    scales = [int(n) for n in args.scales.split(",")]
    if 1 not in scales:
        fail("the scales must hold 1: every figure is a ratio to it")
    window = not args.no_window
    started = time.monotonic()
    header = machine()

    with tempfile.TemporaryDirectory(prefix="field-scale-") as scratch:
        assets, unbatched = {}, {}
        for n in scales:
            assets[n] = os.path.join(scratch, f"assets-{n}x")
            subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_assets.py"), "--plants", str(n),
                            "--out", assets[n]], check=True)
            unbatched[n] = assets[n] + "-unbatched"
            shutil.copytree(assets[n], unbatched[n])
            # In a process of its own: a run's peak memory, as the kernel counts it, starts from what this
            # process holds when it starts the run, and parsing a 100x field here would leave it holding
            # hundreds of MB.
            subprocess.run([sys.executable, os.path.abspath(__file__), "--strip-batching", unbatched[n]], check=True)
        server, display = start_xvfb() if window else (None, None)
        try:
            runner = Runner(binary, scratch, args.cpus, display)
            figures = measure(runner, scales, assets, unbatched, args.runs, window)
        finally:
            if server:
                server.terminate()
                server.wait()

    print_table(figures, scales, header, args, time.monotonic() - started, window)


def per_frame_least(rounds):
    """Each frame's least time over the rounds. Counted frames are the same game in every round, and a
    busy machine only ever adds time, so the least is the nearest to the frame's own cost."""
    length = min(len(r) for r in rounds)
    return [min(r[i] for r in rounds) for i in range(length)]


def measure(runner, scales, assets, unbatched, runs, window):
    figures, spans = {}, {}

    def add(name, n, value):
        figures.setdefault(name, {}).setdefault(n, []).append(value)

    def keep(name, n, frames, low_high, column):
        if low_high is None:
            fail(f"a run at {n}x did not reach its second level, though the same run did before")
        spans.setdefault(name, {}).setdefault(n, []).append(span(frames, low_high[0], low_high[1], column))

    # How many frames take the bot through its first level change at each scale (the same in a window:
    # counted frames are the same game), found once, headless.
    until = {}
    for n in scales:
        probe = runner.run(["--autoplay", "--levels", "2", "--frames", "100000", "--ad-fill-rate", "0"], assets[n])
        change = level_change(probe["journal"])
        if change is None:
            fail(f"the bot did not reach its second level at {n}x")
        until[n] = change[1]
    ad_until = None

    for _ in range(runs):
        for n in scales:
            bot = ["--autoplay", "--levels", "2", "--frames", str(until[n]), "--ad-fill-rate", "0"]
            # Headless: the level change, and the same on assets whose fields are not batched.
            run = runner.run(bot, assets[n])
            keep("change_headless", n, run["frames"], level_change(run["journal"]), CPU)
            add("rss_headless", n, run["rss_mb"])
            plain = runner.run(bot, unbatched[n])
            keep("change_unbatched", n, plain["frames"], level_change(plain["journal"]), CPU)
            # Launch to exit, one frame.
            launch = runner.run(["--frames", "1"], assets[n])
            add("launch", n, launch["wall"] * 1000.0)
            add("rss_launch", n, launch["rss_mb"])
            if not window:
                continue
            run = runner.run(bot, assets[n], window="540x960")
            keep("change_window", n, run["frames"], level_change(run["journal"]), WORK)
            add("rss_window", n, run["rss_mb"])
            still = runner.run(["--frames", str(STILL_FRAMES)], assets[n], window="540x960")
            add("still_window", n, statistics.mean(span(still["frames"], SETTLE_FRAMES + 1, STILL_FRAMES, WORK)))
            paced = runner.run(["--autoplay", "--ad-fill-rate", "0"], assets[n], window="540x960",
                               stop_after=PACED_SECONDS)
            steady, elapsed = [], 0.0
            for f in paced["frames"]:
                if elapsed >= PACED_SETTLE_MS:
                    steady.append(f)
                elapsed += f[INTERVAL]
            if len(steady) < 10:
                fail(f"the paced run at {n}x drew {len(steady)} frames in its last {PACED_SECONDS - 1:.0f} s")
            add("paced_fps", n, statistics.mean(f[INTERVAL] for f in steady))
            add("paced_longest", n, max(f[WORK] for f in steady))
        if not window:
            continue
        # The ad screen against play, on the shipped field: the bot's first level and its interstitial.
        if ad_until is None:
            probe = runner.run(["--autoplay", "--levels", "2", "--frames", "100000"], assets[1])
            ad_until = ad_and_play(probe["journal"])[0][1] + 2
        for size in ("540x960", "1080x1920"):
            run = runner.run(["--autoplay", "--levels", "2", "--frames", str(ad_until)], assets[1], window=size)
            (ad_low, ad_high), (play_low, play_high) = ad_and_play(run["journal"])
            add(f"ad_{size}", 1, median(span(run["frames"], ad_low, ad_high, CPU)))
            add(f"play_{size}", 1, median(span(run["frames"], play_low, play_high, CPU)))

    for n in scales:
        batched = per_frame_least(spans["change_headless"][n])
        add("change_headless", n, max(batched))
        add("batching_headless", n, max(0.0, sum(batched) - sum(per_frame_least(spans["change_unbatched"][n]))))
        if window:
            add("change_window", n, max(per_frame_least(spans["change_window"][n])))
    return figures


ROWS = [
    ("change_window", "longest frame of a level change, window (work, wall time)", "ms", False),
    ("change_headless", "longest frame of a level change, headless (CPU)", "ms", False),
    ("batching_headless", "what static batches add to a level change, headless (CPU, all its frames)", "ms",
     False),
    ("still_window", "standing still, unpaced, window", "fps", True),
    ("paced_fps", "the bot, paced, window", "fps", True),
    ("paced_longest", "the bot, paced, window: longest frame (wall)", "ms", False),
    ("launch", "launch to exit, `--headless --frames 1` (wall)", "ms", False),
    ("rss_launch", "peak memory, `--headless --frames 1`", "MB", False),
    ("rss_headless", "peak memory, headless, the bot through a level change", "MB", False),
    ("rss_window", "peak memory, window, the bot through a level change", "MB", False),
]


def text(value, unit):
    if value != value:
        return "n/a"
    if unit == "fps":
        return f"{value:.1f} fps"
    if unit == "MB":
        return f"{value:.0f} MB"
    return f"{value:.2f} ms" if value < 10 else f"{value:.1f} ms" if value < 1000 else f"{value / 1000:.2f} s"


def print_table(figures, scales, header, args, seconds, window):
    print(f"{header}; {args.runs} rounds, medians" + (f"; pinned to CPUs {args.cpus}" if args.cpus else "") +
          f"; took {seconds:.0f} s")
    print()
    print("| measure | " + " | ".join(f"{n}x" for n in scales) + " | " +
          " | ".join(f"{n}x / 1x" for n in scales if n != 1) + " |")
    print("|---|" + "---|" * (2 * len(scales) - 1))
    for key, label, unit, as_rate in ROWS:
        if key not in figures:
            continue
        values = {n: median(figures[key].get(n, [])) for n in scales}
        if as_rate:  # measured as ms per frame, shown as a rate; the ratio stays one of frame times
            cells = [f"{1000.0 / values[n]:.1f} fps ({values[n]:.2f} ms)" for n in scales]
        else:
            cells = [text(values[n], unit) for n in scales]
        base = values[1]
        ratios = [f"{values[n] / base:.2f}x" if base and base == base else "n/a" for n in scales if n != 1]
        print(f"| {label} | " + " | ".join(cells) + " | " + " | ".join(ratios) + " |")
    if window:
        print()
        print("| the shipped field, CPU per frame (median) | ad screen | play | ad / play |")
        print("|---|---|---|---|")
        for size in ("540x960", "1080x1920"):
            ad, play = median(figures[f"ad_{size}"][1]), median(figures[f"play_{size}"][1])
            print(f"| {size.replace('x', ' x ')} | {ad:.2f} ms | {play:.2f} ms | {ad / play:.2f}x |")
    print()
    print("Ratios are of the figure itself: for frame rates, of the frame time (ms per frame).")


if __name__ == "__main__":
    main()
