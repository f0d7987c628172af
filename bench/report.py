#!/usr/bin/env python3
"""Mudlark's performance table from one command: memory, frame times, start-up and headless speed.

Every figure is taken from outside the game, the way a player meets it: a Release binary, a virtual X
display (Xvfb) with Mesa's software rasteriser, one timestamp per presented frame (bench/tools/swaplog.c,
preloaded), the game's own log lines ("scene Home active after 0.42 s") timestamped on arrival on the same
clock, and peak RSS from the kernel's accounting of the finished process. Each figure is run several times
and printed as min..max beside the machine's load, so two builds can be compared in one sitting.

Usage: bench/report.sh [--binary build/release/src/app/mudlark] [--runs 3] [--race-seconds 30]
                       [--only rss,frames,lp2,fullhd,switch,menu,headless,bench] [--keep DIR]
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FRAME_RATE = 60  # a script keeps a 1/60 s virtual clock per frame, in a window too
SCENE_LINE = re.compile(r"^scene (.+) active after ([0-9.]+) s$")


def load_average():
    try:
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])
    except OSError:
        return "?"


class Display:
    """An Xvfb server on a free display number, large enough for every window size used."""

    def __init__(self, width=1920, height=1080):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise SystemExit("report: Xvfb did not start")
        self.name = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait()


class Run:
    """One launch of the game: its log lines and swap timestamps on the monotonic clock, and its peak RSS."""

    def __init__(self, args, env, swap_log, stop_when=None, linger_seconds=0.5, timeout_seconds=600):
        self.lines = []  # (arrival time, text)
        self.swaps = []
        self.t0 = time.monotonic()
        process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, bufsize=1)
        stopped = threading.Event()

        def read():
            for text in process.stdout:
                now = time.monotonic()
                text = text.rstrip("\n")
                self.lines.append((now, text))
                if stop_when and stop_when(text) and not stopped.is_set():
                    stopped.set()
                    threading.Timer(linger_seconds, lambda: process.send_signal(signal.SIGTERM)).start()

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        deadline = threading.Timer(timeout_seconds, process.kill)
        deadline.start()
        _, status, usage = os.wait4(process.pid, 0)
        deadline.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        reader.join(timeout=5)
        self.exit_code = process.returncode
        self.rss_mb = usage.ru_maxrss / 1024.0
        if swap_log and os.path.exists(swap_log):
            with open(swap_log) as f:
                self.swaps = [float(line) for line in f if line.strip()]

    def scene_arrivals(self, name):
        return [t for t, text in self.lines if (m := SCENE_LINE.match(text)) and m.group(1) == name]

    def logged_seconds(self, name):
        for _, text in self.lines:
            m = SCENE_LINE.match(text)
            if m and m.group(1) == name:
                return float(m.group(2))
        return None

    def intervals(self, first=0, last=None):
        s = self.swaps[first:last]
        return [b - a for a, b in zip(s, s[1:])]

    def worst_near(self, moment, before=0.5, after=1.5):
        """The longest frame that ends after moment-before and starts before moment+after (ms)."""
        worst = 0.0
        for a, b in zip(self.swaps, self.swaps[1:]):
            if b >= moment - before and a <= moment + after:
                worst = max(worst, b - a)
        return worst * 1000.0

    def first_swap_after(self, moment):
        return next((s for s in self.swaps if s > moment), None)


class Bench:
    def __init__(self, options):
        self.options = options
        self.binary = os.path.abspath(options.binary)
        self.work = options.keep or tempfile.mkdtemp(prefix="mudlark-report-")
        os.makedirs(self.work, exist_ok=True)
        self.shim = os.path.join(self.work, "swaplog.so")
        subprocess.check_call(["cc", "-O2", "-shared", "-fPIC", "-o", self.shim,
                               os.path.join(HERE, "tools", "swaplog.c"), "-ldl"])
        self.display = None
        self.counter = 0
        self.figures = []  # (label, values, unit, target)

    def close(self):
        if self.display:
            self.display.close()
        if not self.options.keep:
            shutil.rmtree(self.work, ignore_errors=True)

    def fresh(self, tag):
        self.counter += 1
        path = os.path.join(self.work, f"{self.counter:03d}-{tag}")
        os.makedirs(path)
        return path

    def script(self, directory, text):
        path = os.path.join(directory, "run.mud")
        with open(path, "w") as f:
            f.write(text)
        return path

    def prepared_data_dir(self, directory, quality):
        """A data dir past its first start with the quality stored, as the player's choice applies at start-up."""
        data = os.path.join(directory, "data")
        prep = self.script(directory, f'wait-until scene Home timeout 60\nset pref str Quality "{quality}"\nquit\n')
        subprocess.run([self.binary, "--headless", "--data-dir", data, "--script", prep],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        return data

    def windowed(self, directory, args, threads=None, **kwargs):
        if not self.display:
            self.display = Display()
        env = dict(os.environ, DISPLAY=self.display.name, LD_PRELOAD=self.shim,
                   MUDLARK_SWAPLOG=os.path.join(directory, "swaps"), SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        if threads:
            env["LP_NUM_THREADS"] = str(threads)
        return Run([self.binary] + args, env, env["MUDLARK_SWAPLOG"], **kwargs)

    def add(self, label, values, unit, target):
        self.figures.append((label, [v for v in values if v is not None], unit, target))

    # ---- the figures ---------------------------------------------------------------------------------

    def race(self, quality, size="1280x720", threads=None):
        """A level 1 multiplayer race on the autopilot, watched for race_seconds after the start."""
        race_s = self.options.race_seconds
        d = self.fresh(f"race-{quality}-{size}-{threads or 'all'}")
        data = self.prepared_data_dir(d, quality)
        script = self.script(d, "\n".join([
            "wait-until scene Home timeout 60", "set pref int Mode 1", "set pref int level 1",
            "set pref int SelectedVehicle 1", "load Level 1", "autopilot on", f"wait {race_s + 10}", "quit", ""]))
        run = self.windowed(d, ["--data-dir", data, "--window", size, "--script", script], threads=threads)
        if run.exit_code != 0 or len(run.swaps) < race_s * FRAME_RATE:
            print(f"report: race run in {d} failed (exit {run.exit_code}, {len(run.swaps)} frames)", file=sys.stderr)
            return None
        window = run.intervals(first=-race_s * FRAME_RATE)
        home = run.scene_arrivals("Home")
        level = run.scene_arrivals("Level 1")
        return {
            "fps": 1.0 / statistics.median(window),
            "worst_race_ms": max(window) * 1000.0,
            "worst_any_ms": max(run.intervals()) * 1000.0,
            "worst_home_ms": run.worst_near(home[0]) if home else None,
            "worst_load_ms": run.worst_near(level[0]) if level else None,
            "rss_mb": run.rss_mb,
        }

    def repeat(self, fn, *args, **kwargs):
        return [r for r in (fn(*args, **kwargs) for _ in range(self.options.runs)) if r]

    def frames_and_memory(self, want):
        if "rss" in want or "frames" in want:
            high = self.repeat(self.race, "High")
            low = self.repeat(self.race, "Low") if "frames" in want else []
            self.add("peak RSS, windowed race at \"High\"", [r["rss_mb"] for r in high], "MB", "<= 150")
            if "frames" in want:
                self.add("worst frame, race's last 30 s, \"Low\"", [r["worst_race_ms"] for r in low], "ms", "<= 50")
                self.add("worst frame, race's last 30 s, \"High\"", [r["worst_race_ms"] for r in high], "ms", "<= 50")
                both = low + high
                self.add("worst frame anywhere in the run", [r["worst_any_ms"] for r in both], "ms", "<= 100")
                self.add("  of which splash -> \"Home\"", [r["worst_home_ms"] for r in both], "ms", "<= 100")
                self.add("  of which \"Home\" -> race", [r["worst_load_ms"] for r in both], "ms", "<= 100")
                self.add("median fps, \"High\", 1280x720", [r["fps"] for r in high], "fps", ">= 60")
                self.add("median fps, \"Low\", 1280x720", [r["fps"] for r in low], "fps", "")
        if "fullhd" in want:
            full = self.repeat(self.race, "High", size="1920x1080")
            self.add("median fps, \"High\", 1920x1080", [r["fps"] for r in full], "fps", ">= 60")
            self.add("worst frame, race's last 30 s, \"High\", 1920x1080", [r["worst_race_ms"] for r in full], "ms", "<= 50")
        if "lp2" in want:
            low2 = self.repeat(self.race, "Low", threads=2)
            high2 = self.repeat(self.race, "High", threads=2)
            self.add("median fps, 2 rasteriser threads, \"Low\"", [r["fps"] for r in low2], "fps", ">= 90")
            self.add("median fps, 2 rasteriser threads, \"High\"", [r["fps"] for r in high2], "fps", ">= 60")

    def home_return(self):
        """Race for a few seconds, then the pause panel's Home button: the stall of tearing a race down."""
        d = self.fresh("return")
        data = self.prepared_data_dir(d, "High")
        script = self.script(d, "\n".join([
            "wait-until scene Home timeout 60", "set pref int Mode 1", "set pref int level 1", "load Level 1",
            "autopilot on", "wait 8", "click GameManager.HomeButton", "wait-until scene Home timeout 60", "wait 2",
            "quit", ""]))
        run = self.windowed(d, ["--data-dir", data, "--window", "1280x720", "--script", script])
        homes = run.scene_arrivals("Home")
        return run.worst_near(homes[-1]) if len(homes) >= 2 else None

    def menu_up(self):
        """Launch with no script, as a returning player does (the first start waits on the terms of service); the
        menu is up at the first frame drawn after Home went active (Home takes input from that frame on)."""
        d = self.fresh("menu")
        data = self.prepared_data_dir(d, "High")
        run = self.windowed(d, ["--data-dir", data, "--window", "1280x720"],
                            stop_when=lambda text: text.startswith("scene Home active"), timeout_seconds=60)
        homes = run.scene_arrivals("Home")
        if not homes or not run.swaps:
            return None
        shown = run.first_swap_after(homes[0])
        return {"menu_s": shown - run.t0 if shown else None, "first_frame_s": run.swaps[0] - run.t0,
                "logged_s": run.logged_seconds("Home")}

    def headless_race(self):
        d = self.fresh("headless")
        data = self.prepared_data_dir(d, "High")
        script = self.script(d, "\n".join([
            "wait-until scene Home timeout 60", "set pref int Mode 1", "set pref int level 1",
            "set pref int SelectedVehicle 1", "load Level 1", "autopilot on",
            "wait-until shown levelCompletePanel timeout 900", "quit", ""]))
        run = Run([self.binary, "--headless", "--data-dir", data, "--script", script], dict(os.environ), None)
        return {"rss_mb": run.rss_mb, "wall_s": time.monotonic() - run.t0} if run.exit_code == 0 else None

    def bench_race(self):
        out = subprocess.run([self.binary, "--headless", "--bench", "race"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, check=False).stdout
        rows = {}
        for line in out.splitlines():
            m = re.match(r"^(Level \d+)\s+\S+\s+[0-9.]+\s+[0-9.]+\s+[0-9.]+\s+([0-9.]+)\s+([0-9.]+)x$", line)
            if m:
                rows[m.group(1)] = (float(m.group(3)), float(m.group(2)))
        return rows

    # ---- output --------------------------------------------------------------------------------------

    def print_table(self, started_load):
        print(f"Mudlark performance report: {self.binary}")
        print(f"{os.cpu_count()} cores; load average at start {started_load}, at end {load_average()}; "
              f"{self.options.runs} run(s) per figure")
        print(f"{'figure':58} {'min..max':>17} {'unit':5} target")
        for label, values, unit, target in self.figures:
            if not values:
                span = "n/a"
            else:
                lo, hi = min(values), max(values)
                digits = 2 if unit == "s" else (1 if unit in ("fps", "x") and hi < 100 else 0)
                span = f"{lo:.{digits}f}..{hi:.{digits}f}"
            print(f"{label:58} {span:>17} {unit:5} {target}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "src", "app", "mudlark"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--race-seconds", type=int, default=30)
    parser.add_argument("--only", default="rss,frames,lp2,fullhd,switch,menu,headless,bench")
    parser.add_argument("--keep", help="keep every run's logs, scripts and swap times in this directory")
    options = parser.parse_args()
    if not os.access(options.binary, os.X_OK):
        raise SystemExit(f"report: no game binary at {options.binary} (build Release first)")
    for tool in ("Xvfb", "cc"):
        if not shutil.which(tool):
            raise SystemExit(f"report: needs {tool}")
    want = set(options.only.split(","))
    started_load = load_average()
    bench = Bench(options)
    try:
        bench.frames_and_memory(want)
        if "switch" in want:
            bench.add("worst frame, race -> \"Home\"", [bench.home_return() for _ in range(options.runs)], "ms", "<= 100")
        if "menu" in want:
            menus = bench.repeat(bench.menu_up)
            bench.add("launch -> \"Home\" on screen, no script", [m["menu_s"] for m in menus], "s", "<= 0.60")
            bench.add("  \"Home\" active, as the game logs it", [m["logged_s"] for m in menus], "s", "")
            bench.add("  first frame", [m["first_frame_s"] for m in menus], "s", "")
        if "headless" in want:
            races = bench.repeat(bench.headless_race)
            bench.add("peak RSS, one headless race", [r["rss_mb"] for r in races], "MB", "<= 40")
            bench.add("  its wall time (level 1, build included)", [r["wall_s"] for r in races], "s", "")
        if "bench" in want:
            rows = [bench.bench_race() for _ in range(options.runs)]
            for level in ("Level 1", "Level 5", "Level 10"):
                target = ">= 300" if level == "Level 10" else ""
                bench.add(f"--bench race, {level}, race speed-up", [r[level][0] for r in rows if level in r], "x", target)
            bench.add("--bench race, Level 10, scene build", [r["Level 10"][1] for r in rows if "Level 10" in r], "s", "")
        bench.print_table(started_load)
    finally:
        bench.close()


if __name__ == "__main__":
    main()
