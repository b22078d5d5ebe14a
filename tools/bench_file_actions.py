#!/usr/bin/python3
"""Benchmark of the file actions (./kiv bench, after a build), against the shell for the same
work, from one run (the best of a few rounds):

- folder size of a tree of 50 000 files, from choosing "Calculate Size" in the context menu to
  the result in the message dialog, against `du -sh` of the same tree. Nothing of ours walks the
  tree, so the ratio stays close to 1 (target <= 1.2).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(REPO, os.environ.get("KIV_BUILD") or "build")
sys.path.insert(0, os.path.join(BUILD, "image", "usr", "lib", "enigma2", "python"))

ROUNDS = 9   # the machine may be busy: the best of several rounds
FOLDERS, FILES = 500, 100


def best(fn, rounds=ROUNDS):
    times = []
    for _ in range(rounds):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def verdict(ratio, target):
    return "ok" if ratio <= target else "OVER TARGET"


def make_tree(folder):
    for d in range(FOLDERS):
        sub = os.path.join(folder, "d%03d" % d)
        os.makedirs(sub)
        for f in range(FILES):
            with open(os.path.join(sub, "f%03d.bin" % f), "wb") as out:
                out.write(b"x" * (f % 7 * 100))


def measure_in_the_file_manager(host, screen):
    """From the menu row to the result on screen."""
    def run():
        host.press("MENU")
        keys = [row[1] for row in screen.cacheDialogPopUP.text_in_rows]
        for _ in range(keys.index("calculate_folder_size")):
            host.press("DOWN")
        host.press("OK")
        message = screen.cacheDialog["imgname"]
        host.run_until(lambda: message.getText() == "Finished", timeout=600)
        text = screen.cacheDialog["message"].getText()
        host.press("OK")
        return text
    return run


def main():
    work = tempfile.mkdtemp(prefix="kiv-bench-actions-")
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "home", "root"))
    os.environ["KIV_ROOT"] = root
    os.environ["PATH"] = os.path.join(BUILD, "sim", "bin") + os.pathsep + os.environ.get("PATH", "")
    import hostsim
    host = hostsim.start()
    from Components.config import config
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVmain
    try:
        print("== file actions")
        tree = os.path.join(root, "home", "root", "tree")
        make_tree(tree)
        du = shutil.which("du")
        size = subprocess.run([du, "-sh", tree + "/"], capture_output=True, text=True).stdout.split()[0]
        base = best(lambda: subprocess.run([du, "-sh", tree + "/"], stdout=subprocess.DEVNULL, check=True))
        config.plugins.filemanagerkiv.LeftPath.value = "/home/root/"
        config.plugins.filemanagerkiv.RightPath.value = "/home/root/"
        screen = host.open(KIVmain)
        pane = screen["list_left"]
        pane.moveToIndex([row[0] for row in pane.fileList].index("tree/"))
        run = measure_in_the_file_manager(host, screen)
        shown = run()
        ours = best(run)
        ratio = ours / base
        print("folder size of %d files (%s, shown as %r): %.3f s, du -sh %.3f s: ratio %.2f (target <= 1.2) %s"
              % (FOLDERS * FILES, size, shown, ours, base, ratio, verdict(ratio, 1.2)))
        screen.close()
        host.run_pending()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
