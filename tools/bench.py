#!/usr/bin/python3
"""./kiv bench: every benchmark group, each in a process of its own, then a summary of every goal
with its figure and ok or OVER. Exits 1 when a goal is missed or a group fails, after all groups
ran; 2 when -k matches no group.

    tools/bench.py [-k WORD] [--list]      (after ./kiv build; KIV_BUILD names another build folder)

Groups: the native components (native_bench, one group per part) and tools/bench_<name>.py.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import benchlib

TOOLS = os.path.dirname(os.path.abspath(__file__))
NATIVE_BENCH = os.path.join(benchlib.BUILD, "native", "bin", "native_bench")
NATIVE_PARTS = ("restore", "cipher", "accel")


def groups():
    """(name, command) of every group, in the order they run."""
    found = [("native_" + part, [NATIVE_BENCH, part]) for part in NATIVE_PARTS]
    for name in sorted(os.listdir(TOOLS)):
        if name.startswith("bench_") and name.endswith(".py"):
            found.append((name[len("bench_"):-len(".py")], [sys.executable, os.path.join(TOOLS, name)]))
    return found


def run_group(name, command):
    """Runs one group; its figures and, when it failed, why."""
    with tempfile.NamedTemporaryFile(prefix="kiv-bench-", suffix=".jsonl", delete=False) as f:
        results = f.name
    try:
        env = dict(os.environ, **{benchlib.RESULTS: results})
        try:
            code = subprocess.run(command, env=env).returncode
            failure = None if code == 0 else "ended with exit status %d" % code
        except OSError as e:
            failure = "could not start: %s" % e
        with open(results) as f:
            figures = [json.loads(line) for line in f if line.strip()]
    finally:
        os.unlink(results)
    if failure is None and not figures:
        failure = "recorded no figure"
    return figures, failure


def summary(results):
    """The summary's lines and whether every goal was met. `results`: (group, figures, failure)
    of each group that ran."""
    row = "%-15s %-56s %13s %13s  %s"
    lines = ["", "== summary: every goal, its figure and its verdict (x: ours against the baseline of the "
                 "same run)", row % ("group", "goal", "figure", "limit", "")]
    missed = failed = 0
    for name, figures, failure in results:
        for f in figures:
            if f["limit"] is None:
                lines.append(row % (name, f["goal"], "%.3g %s" % (f["value"], f["unit"]), "", "reported"))
                continue
            lines.append(row % (name, f["goal"], "%.3g %s" % (f["value"], f["unit"]),
                                "%s %g %s" % (">=" if f["higher"] else "<=", f["limit"], f["unit"]),
                                "ok" if f["ok"] else "OVER"))
            missed += not f["ok"]
        if failure:
            lines.append(row % (name, "the group " + failure, "", "", "FAILED"))
            failed += 1
    if missed or failed:
        lines.append("%d goal(s) missed, %d group(s) failed" % (missed, failed))
    else:
        lines.append("every goal met")
    return lines, not (missed or failed)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="./kiv bench", description="benchmarks, each against its baseline")
    parser.add_argument("-k", metavar="WORD", help="only the groups whose names hold WORD")
    parser.add_argument("--list", action="store_true", help="list the groups and exit")
    args = parser.parse_args(argv)
    chosen = [(n, c) for n, c in groups() if not args.k or args.k in n]
    if args.list:
        print("\n".join(n for n, _ in chosen))
        return 0
    if not chosen:
        print("./kiv bench: no group matches %r (groups: %s)" % (args.k, ", ".join(n for n, _ in groups())))
        return 2
    results = []
    for name, command in chosen:
        print("\n## group %s" % name, flush=True)
        figures, failure = run_group(name, command)
        results.append((name, figures, failure))
    lines, all_met = summary(results)
    print("\n".join(lines))
    return 0 if all_met else 1


if __name__ == "__main__":
    sys.exit(main())
