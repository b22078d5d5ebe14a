#!/usr/bin/python3
"""Start-up: what importing our modules costs the host, and what the image takes of the flash.

    each module's first import in a fresh process, its own cost      <= 5 ms
    all of them imported in one fresh process, their own cost        <= 50 ms
    the image tree build/image, and its modules and programs         (reported)

A module's own cost is its import with everything it imports of the host stand-in (the host's
modules, the outside packages) imported before: a fresh process first lists what the import
brings in, then each timed process imports the stand-in's part of it and times the module's
import alone, which includes our other modules it loads. Each figure is the least of several
fresh processes.
"""
import json
import os
import subprocess
import sys
import textwrap

import benchlib

# The modules take turns, a fresh process each, round after round: a busy spell of the machine
# then falls on a few rounds of several modules, not on every round of one.
ROUNDS = 15

# Imports the stand-in's modules named in argv[1] (a JSON list, in their order), then each of
# ours named in argv[2], timing those; prints what each import of ours added to sys.modules,
# the seconds of each and the resident memory they added, on a line of its own.
CHILD = textwrap.dedent("""
    import importlib, json, sys, time, warnings
    sys.path.insert(0, {image!r})
    warnings.simplefilter("ignore", RuntimeWarning)     # built for the receiver's 3.13
    def resident():
        with open("/proc/self/statm") as f:
            return int(f.read().split()[1]) * 4096
    for name in json.loads(sys.argv[1]):
        importlib.import_module(name)
    memory = resident()
    out = []
    for name in json.loads(sys.argv[2]):
        before = list(sys.modules)
        start = time.perf_counter()
        importlib.import_module(name)
        seconds = time.perf_counter() - start
        known = set(before)
        added = [m for m in sys.modules if m not in known]
        ours = [m for m in added if str(getattr(sys.modules[m], "__file__", "")).startswith({image!r})
                and sys.modules[m].__file__.endswith(".so")]
        out.append({{"name": name, "seconds": seconds, "added": added, "ours": ours}})
    print()
    print("figures:", json.dumps({{"imports": out, "memory": resident() - memory}}))
""").format(image=benchlib.IMAGE_PY)


def run_child(host_part, ours):
    r = subprocess.run([sys.executable, "-c", CHILD, json.dumps(host_part), json.dumps(ours)],
                       capture_output=True, text=True, cwd=benchlib.BUILD)
    if r.returncode != 0:
        raise SystemExit("an import failed:\n" + r.stderr)
    # the modules may print lines of their own
    return json.loads(r.stdout.rsplit("\nfigures: ", 1)[1])


def modules():
    """The dotted name of every module of ours in the image."""
    found = []
    for folder, _, files in os.walk(benchlib.IMAGE_PY):
        for name in files:
            if name.endswith(".so"):
                relative = os.path.relpath(os.path.join(folder, name[:-3]), benchlib.IMAGE_PY)
                found.append(relative.replace(os.sep, "."))
    return sorted(found)


def host_part_of(name):
    """What the first import of `name` brings in of the stand-in, in the order it comes."""
    (first,) = run_child([], [name])["imports"]
    return [m for m in first["added"] if m not in first["ours"]]


def least_import(host_part, names):
    """The least, over fresh processes, of the seconds the imports of `names` take together, and
    the resident memory they added in that process."""
    runs = []
    for _ in range(ROUNDS):
        child = run_child(host_part, names)
        runs.append((sum(i["seconds"] for i in child["imports"]), child["memory"]))
    return min(runs)


def files_of(folder):
    """Every file below folder that is no link."""
    for parent, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(parent, name)
            if not os.path.islink(path):
                yield path


def is_code(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def tree_bytes(folder):
    return sum(os.path.getsize(path) for path in files_of(folder))


def code_bytes(folder):
    return sum(os.path.getsize(path) for path in files_of(folder) if is_code(path))


def main():
    names = modules()
    benchlib.group("start-up: the first import of each of our %d modules, the host stand-in's imports aside"
                   % len(names))
    every_host_part = []
    host_parts = {}
    for name in names:
        host_parts[name] = host_part_of(name)
        every_host_part += [m for m in host_parts[name] if m not in every_host_part]
    least = {}
    for _ in range(ROUNDS):
        for name in names:
            seconds = sum(i["seconds"] for i in run_child(host_parts[name], [name])["imports"])
            least[name] = min(least.get(name, seconds), seconds)
    worst = (0, None)
    for name in names:
        worst = max(worst, (least[name], name))
        print("  %-60s %8.3f ms" % (name, least[name] * 1e3))
    benchlib.figure("first import of a module, the slowest", worst[0] * 1e3, 5, "ms", detail=worst[1])
    seconds, memory = least_import(every_host_part, names)
    benchlib.figure("first imports of all %d in one process" % len(names), seconds * 1e3, 50, "ms",
                    detail="resident memory added %.1f MiB" % (memory / 2 ** 20))

    benchlib.group("the image tree")
    image = os.path.join(benchlib.BUILD, "image")
    benchlib.report("image tree build/image", tree_bytes(image) / 1e6, "MB",
                    detail="its modules and programs %.1f MB" % (code_bytes(image) / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
