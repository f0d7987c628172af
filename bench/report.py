#!/usr/bin/env python3
"""Mudlark's performance table from one command: memory, frame times, start-up and headless speed.

Every figure is taken from outside the game, the way a player meets it: a Release binary, a virtual X
display (Xvfb) with Mesa's software rasteriser, one timestamp per presented frame (bench/tools/swaplog.c,
preloaded), the game's own log lines ("scene Home active after 0.42 s") timestamped on arrival on the same
clock, and peak RSS from the kernel's accounting of the finished process. Each figure is run several times
and printed as min..max beside the machine's load, so two builds can be compared in one sitting: with
--reference the other build's runs alternate with this one's (reference, build, reference, ...), each
figure gets a column per build and the ratio of their medians, and a busy spell of the machine falls on both.

Usage: bench/report.sh [--binary build/release/src/app/mudlark] [--reference OTHER_BINARY] [--runs 3]
                       [--race-seconds 30] [--only rss,frames,ultra,lp2,fullhd,switch,menu,headless,bench]
                       [--keep DIR]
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
        self.cpu_s = usage.ru_utime + usage.ru_stime  # every thread's, the rasteriser's included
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
        # The builds measured, the reference first; each figure's runs alternate between them.
        self.binaries = ([os.path.abspath(options.reference)] if options.reference else []) + [self.binary]
        self.current = self.binary  # the build the next run launches
        self.work = options.keep or tempfile.mkdtemp(prefix="mudlark-report-")
        os.makedirs(self.work, exist_ok=True)
        self.shim = os.path.join(self.work, "swaplog.so")
        subprocess.check_call(["cc", "-O2", "-shared", "-fPIC", "-o", self.shim,
                               os.path.join(HERE, "tools", "swaplog.c"), "-ldl"])
        self.display = None
        self.counter = 0
        self.figures = []  # (label, {binary: values}, unit, target)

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
        """A data dir past its first start with the quality stored, as the player's choice applies at start-up, and
        the frame cap and vsync off: the figures are the frame rate the game reaches, not its default cap."""
        data = os.path.join(directory, "data")
        prep = self.script(directory, f'wait-until scene Home timeout 60\nset pref str Quality "{quality}"\n'
                                      'set pref int FrameRateCap 0\nset pref int Vsync 0\nquit\n')
        subprocess.run([self.current, "--headless", "--data-dir", data, "--script", prep],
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
        return Run([self.current] + args, env, env["MUDLARK_SWAPLOG"], **kwargs)

    def add(self, label, values, unit, target):
        """values: {binary: [figure per run]} from repeat, or one list for the build alone."""
        if not isinstance(values, dict):
            values = {self.binary: values}
        self.figures.append((label, {b: [v for v in vs if v is not None] for b, vs in values.items()}, unit, target))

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
            # The work a frame costs over all threads, whole run: a busy machine moves it far less than wall time.
            "cpu_ms": run.cpu_s * 1000.0 / max(len(run.swaps), 1),
        }

    def repeat(self, fn, *args, **kwargs):
        """Runs fn `runs` times for each build, alternating between the builds; {binary: [result, ...]}."""
        results = {b: [] for b in self.binaries}
        for _ in range(self.options.runs):
            for b in self.binaries:
                self.current = b
                r = fn(*args, **kwargs)
                if r is not None:
                    results[b].append(r)
        self.current = self.binary
        return results

    @staticmethod
    def pick(results, key):
        return {b: [r[key] for r in rs] for b, rs in results.items()}

    def frames_and_memory(self, want):
        pick = self.pick
        if "rss" in want or "frames" in want:
            high = self.repeat(self.race, "High")
            low = self.repeat(self.race, "Low") if "frames" in want else {}
            self.add("peak RSS, windowed race at \"High\"", pick(high, "rss_mb"), "MB", "<= 0.8x ref")
            if "frames" in want:
                self.add("median fps, \"High\", 1280x720", pick(high, "fps"), "fps", "no lower")
                self.add("median fps, \"Low\", 1280x720", pick(low, "fps"), "fps", "no lower")
                self.add("  CPU per frame, all threads, \"High\"", pick(high, "cpu_ms"), "ms", "")
                self.add("  CPU per frame, all threads, \"Low\"", pick(low, "cpu_ms"), "ms", "")
                self.add("worst frame, race's last 30 s, \"Low\"", pick(low, "worst_race_ms"), "ms", "<= 33")
                self.add("worst frame, race's last 30 s, \"High\"", pick(high, "worst_race_ms"), "ms", "<= 33")
                both = {b: low.get(b, []) + high[b] for b in high}
                self.add("worst frame anywhere, \"Low\"/\"High\"", pick(both, "worst_any_ms"), "ms", "<= 33")
                self.add("  of which splash -> \"Home\"", pick(both, "worst_home_ms"), "ms", "<= 33")
                self.add("  of which \"Home\" -> race", pick(both, "worst_load_ms"), "ms", "<= 33")
        if "ultra" in want:
            ultra = self.repeat(self.race, "Ultra")
            self.add("median fps, \"Ultra\", 1280x720", pick(ultra, "fps"), "fps", ">= 1.5x ref")
            self.add("  CPU per frame, all threads, \"Ultra\"", pick(ultra, "cpu_ms"), "ms", "")
            self.add("worst frame, race's last 30 s, \"Ultra\"", pick(ultra, "worst_race_ms"), "ms", "<= 33")
            self.add("worst frame anywhere, \"Ultra\"", pick(ultra, "worst_any_ms"), "ms", "<= 50")
            self.add("peak RSS, windowed race at \"Ultra\"", pick(ultra, "rss_mb"), "MB", "<= 0.8x ref")
        if "fullhd" in want:
            full = self.repeat(self.race, "High", size="1920x1080")
            self.add("median fps, \"High\", 1920x1080", pick(full, "fps"), "fps", "no lower")
            self.add("worst frame, race's last 30 s, \"High\", 1920x1080", pick(full, "worst_race_ms"), "ms", "<= 33")
        if "lp2" in want:
            low2 = self.repeat(self.race, "Low", threads=2)
            high2 = self.repeat(self.race, "High", threads=2)
            self.add("median fps, 2 rasteriser threads, \"Low\"", pick(low2, "fps"), "fps", "no lower")
            self.add("median fps, 2 rasteriser threads, \"High\"", pick(high2, "fps"), "fps", "no lower")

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
        run = Run([self.current, "--headless", "--data-dir", data, "--script", script], dict(os.environ), None)
        return {"rss_mb": run.rss_mb, "wall_s": time.monotonic() - run.t0} if run.exit_code == 0 else None

    def bench_race(self):
        out = subprocess.run([self.current, "--headless", "--bench", "race"], stdout=subprocess.PIPE,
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
        if self.options.reference:
            print(f"reference: {os.path.abspath(self.options.reference)} (runs alternating with the build's)")
        print(f"{os.cpu_count()} cores; load average at start {started_load}, at end {load_average()}; "
              f"{self.options.runs} run(s) per figure")

        def span(values, unit):
            if not values:
                return "n/a"
            lo, hi = min(values), max(values)
            digits = 2 if unit == "s" else (1 if unit in ("fps", "x") and hi < 100 else 0)
            return f"{lo:.{digits}f}..{hi:.{digits}f}"

        columns = [("reference", b) for b in self.binaries[:-1]] + [("build", self.binary)]
        print(f"{'figure':52} " + " ".join(f"{name + ' min..max':>19}" for name, _ in columns) +
              (f" {'ratio':>6}" if len(columns) > 1 else "") + f" {'unit':5} target")
        for label, values, unit, target in self.figures:
            cells = " ".join(f"{span(values.get(b, []), unit):>19}" for _, b in columns)
            ratio = ""
            if len(columns) > 1:
                ref, new = values.get(columns[0][1], []), values.get(self.binary, [])
                ratio = f" {statistics.median(new) / statistics.median(ref):6.2f}" if ref and new and statistics.median(ref) else f" {'':6}"
            print(f"{label:52} {cells}{ratio} {unit:5} {target}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "src", "app", "mudlark"))
    parser.add_argument("--reference", help="another build, measured alternately with --binary in the same sitting")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--race-seconds", type=int, default=30)
    parser.add_argument("--only", default="rss,frames,ultra,lp2,fullhd,switch,menu,headless,bench")
    parser.add_argument("--keep", help="keep every run's logs, scripts and swap times in this directory")
    options = parser.parse_args()
    for binary in [options.binary] + ([options.reference] if options.reference else []):
        if not os.access(binary, os.X_OK):
            raise SystemExit(f"report: no game binary at {binary} (build Release first)")
    for tool in ("Xvfb", "cc"):
        if not shutil.which(tool):
            raise SystemExit(f"report: needs {tool}")
    want = set(options.only.split(","))
    started_load = load_average()
    bench = Bench(options)
    try:
        bench.frames_and_memory(want)
        pick = bench.pick
        if "switch" in want:
            bench.add("worst frame, race -> \"Home\"", bench.repeat(bench.home_return), "ms", "<= 33")
        if "menu" in want:
            menus = bench.repeat(bench.menu_up)
            bench.add("launch -> \"Home\" on screen, no script", pick(menus, "menu_s"), "s", "no higher")
            bench.add("  \"Home\" active, as the game logs it", pick(menus, "logged_s"), "s", "")
            bench.add("  first frame", pick(menus, "first_frame_s"), "s", "")
        if "headless" in want:
            races = bench.repeat(bench.headless_race)
            bench.add("peak RSS, one headless race", pick(races, "rss_mb"), "MB", "no higher")
            bench.add("  its wall time (level 1, build included)", pick(races, "wall_s"), "s", "")
        if "bench" in want:
            rows = bench.repeat(bench.bench_race)
            for level in ("Level 1", "Level 5", "Level 10"):
                target = ">= 1.25x ref" if level == "Level 10" else ""
                bench.add(f"--bench race, {level}, race speed-up",
                          {b: [r[level][0] for r in rs if level in r] for b, rs in rows.items()}, "x", target)
            bench.add("--bench race, Level 10, scene build",
                      {b: [r["Level 10"][1] for r in rs if "Level 10" in r] for b, rs in rows.items()}, "s", "")
        bench.print_table(started_load)
    finally:
        bench.close()


if __name__ == "__main__":
    main()
