#!/usr/bin/python3
"""Benchmarks of the control panel. Goals: expanding the Plugins list over 5,000 plugin folders
costs at most 2x the same listing and plugin.* tests written in Python; removing a tree of 20,000
files costs at most 1.5x `rm -rf` of an identical copy in the same file system."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import benchlib

EXTENSIONS = "/usr/lib/enigma2/python/Plugins/Extensions/"
PLUGINS = 5000
TREE_FOLDERS, TREE_FILES = 200, 100          # 20,000 files


def lay_out_plugins(folder):
    entries = ("plugin.pyc", "plugin.py", "plugin.so")
    for i in range(PLUGINS):
        d = os.path.join(folder, "Plugin%04d" % i)
        os.makedirs(d)
        if i % 10:                          # one folder in ten has no entry module
            open(os.path.join(d, entries[i % 3]), "w").close()


def lay_out_tree(top):
    for i in range(TREE_FOLDERS):
        d = os.path.join(top, "sub%03d" % i, "deeper")
        os.makedirs(d)
        for j in range(TREE_FILES):
            with open(os.path.join(d, "f%03d" % j), "w") as f:
                f.write("x")


def main():
    benchlib.use_image()
    # a memory file system where there is one: the disk's own speed is not what is measured
    scratch = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(prefix="kiv-bench-panel-", dir=scratch) as tmp:
        root = os.path.join(tmp, "root")
        os.environ["KIV_ROOT"] = root
        import hostsim
        host = hostsim.start()
        import Plugins.Extensions.tManager.plugin as P
        from Tools.Directories import fileExists
        extensions = root + EXTENSIONS
        lay_out_plugins(extensions)
        panel = host.open(P.tManager)
        panel["mainList"].index = 3                     # Plugins
        panel.keyRight()
        panel["extraList"].index = 4                    # Remove Plugins

        def expand():
            panel["extraList"].index = 4                # back on Remove Plugins
            panel.keyOk()
            hostsim.core.RECORDS.clear()                # the stand-in's event log is not the panel's cost

        def python_listing():
            found = []
            for name in os.listdir(extensions):
                base = extensions + name + "/"
                if fileExists(base + "plugin.pyc") or fileExists(base + "plugin.py") or fileExists(base + "plugin.so"):
                    found.append(name)
            return found

        benchlib.group("control panel")
        expand()
        rows = len(panel["extraList"].list) - 5
        assert rows == len(python_listing()), (rows, len(python_listing()))
        ours, base = benchlib.compare(expand, python_listing, rounds=5)
        benchlib.ratio("expand Plugins over %d folders" % PLUGINS, ours, base, 2, "Python's listing")

        # removal of a tree against rm -rf of a copy, both in the same file system
        copies = iter(range(1000))

        def removal():
            target = os.path.join(extensions, "Big")
            lay_out_tree(target)
            open(os.path.join(target, "plugin.py"), "w").close()
            subprocess.run(["sync"])
            panel.pluginForRemoving = "Big"
            start = time.perf_counter()
            panel.removePlugin(True)
            took = time.perf_counter() - start
            assert not os.path.exists(target)
            host.run_pending()
            panel.session.current_dialog.close()
            host.run_pending()
            return took

        def rm_rf():
            copy = os.path.join(tmp, "copy%d" % next(copies))
            lay_out_tree(copy)
            open(os.path.join(copy, "plugin.py"), "w").close()
            subprocess.run(["sync"])
            start = time.perf_counter()
            subprocess.run(["rm", "-rf", "--", copy], check=True)
            return time.perf_counter() - start

        ours, base = benchlib.compare_runs(removal, rm_rf, rounds=5)
        benchlib.ratio("remove a tree of %d files" % (TREE_FOLDERS * TREE_FILES), ours, base, 1.5, "rm -rf")
        shutil.rmtree(extensions, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
