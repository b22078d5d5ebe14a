"""What the benchmark groups of ./kiv bench share: ours and the baseline timed the same way in the
same run, and each goal's figure recorded for the summary of tools/bench.py.

A group is a script tools/bench_<name>.py that may also run alone (after ./kiv build). It times
with `compare` (or `least` for a figure without a baseline) and states each goal with `ratio` or
`figure`, which print a line and, under tools/bench.py, record the figure for its summary;
`report` records a figure that has no goal.
"""
import json
import os
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(REPO, os.environ.get("KIV_BUILD") or "build")
IMAGE_PY = os.path.join(BUILD, "image", "usr", "lib", "enigma2", "python")
TESTMODS = os.path.join(BUILD, "testmods")
SIM_BIN = os.path.join(BUILD, "sim", "bin")

# Figures go to this file, one JSON object a line (set by tools/bench.py).
RESULTS = "KIV_BENCH_RESULTS"
ROUNDS = 7


def use_image():
    """Makes the image tree's host stand-in and modules importable."""
    if IMAGE_PY not in sys.path:
        sys.path.insert(0, IMAGE_PY)
    import warnings
    warnings.simplefilter("ignore", RuntimeWarning)   # the modules are built for the receiver's 3.13


def _run(fn, repeat):
    start = time.perf_counter()
    for _ in range(repeat):
        fn()
    return (time.perf_counter() - start) / repeat


def compare(ours, base, rounds=ROUNDS, repeat=1):
    """Seconds per call of `ours` and of `base`: the least of `rounds` rounds of `repeat` calls
    each, taken in turns and each first in half the rounds, so that both meet the same load."""
    return compare_runs(lambda: _run(ours, repeat), lambda: _run(base, repeat), rounds)


def compare_runs(ours, base, rounds=ROUNDS):
    """As compare, for runs that time themselves: each call returns its seconds (a run that needs
    work before or after it that is not to be timed)."""
    ours_times, base_times = rounds_of(ours, base, rounds)
    return min(ours_times), min(base_times)


def rounds_of(ours, base, rounds=ROUNDS):
    """The seconds of every round of `ours` and of `base` (runs that time themselves), taken in
    turns and each first in half the rounds: two lists, round by round."""
    ours_times, base_times = [], []
    for r in range(rounds):
        if r % 2:
            base_times.append(base())
            ours_times.append(ours())
        else:
            ours_times.append(ours())
            base_times.append(base())
    return ours_times, base_times


def least(fn, rounds=ROUNDS, repeat=1):
    """Seconds per call of `fn`: the least of `rounds` rounds of `repeat` calls each."""
    return min(_run(fn, repeat) for _ in range(rounds))


def _record(entry):
    path = os.environ.get(RESULTS)
    if path:
        with open(path, "a") as f:
            f.write(json.dumps(entry) + "\n")


def figure(goal_name, value, goal, unit, higher_is_better=False, detail=""):
    """States a goal against a figure (no baseline): prints it and records it. True when met."""
    ok = value >= goal if higher_is_better else value <= goal
    sign = ">=" if higher_is_better else "<="
    print("  %-52s %10.3f %-5s (goal %s %g) %s%s" % (goal_name, value, unit, sign, goal, "ok" if ok else "OVER",
                                                     "   " + detail if detail else ""))
    _record({"goal": goal_name, "value": value, "limit": goal, "unit": unit, "higher": higher_is_better,
             "ok": ok})
    return ok


def report(name, value, unit, detail=""):
    """A figure without a goal (a size, say): printed, and listed in the summary as reported."""
    print("  %-52s %10.3f %-5s (reported)%s" % (name, value, unit, "   " + detail if detail else ""))
    _record({"goal": name, "value": value, "limit": None, "unit": unit, "higher": False, "ok": True})


def ratio(goal_name, ours, base, goal, base_name):
    """States a goal of ours / baseline, both in seconds: prints both times and the ratio."""
    return figure(goal_name, ours / base, goal, "x",
                  detail="ours %s, %s %s" % (_time(ours), base_name, _time(base)))


def ratio_rounds(goal_name, ours_times, base_times, goal, base_name):
    """States a goal of ours / baseline twice, from rounds_of: for the best round (the least time
    of each) and for the worst one (the round whose ours took longest beside its baseline)."""
    best = ratio(goal_name + " (best round)", min(ours_times), min(base_times), goal, base_name)
    worst = max(range(len(ours_times)), key=lambda r: ours_times[r] / base_times[r])
    return ratio(goal_name + " (worst round)", ours_times[worst], base_times[worst], goal, base_name) and best


def _time(seconds):
    if seconds >= 1:
        return "%.3f s" % seconds
    if seconds >= 1e-3:
        return "%.3f ms" % (seconds * 1e3)
    return "%.1f us" % (seconds * 1e6)


def group(title):
    print("== " + title, flush=True)
