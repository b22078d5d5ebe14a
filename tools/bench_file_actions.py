#!/usr/bin/python3
"""Benchmark of the file actions, each against the shell doing the same work in the same run:

- folder size of a tree of 50 000 files, from choosing "Calculate Size" in the context menu to
  the result in the message dialog, against `du -sh` of the same tree. Nothing of ours walks the
  tree, so the ratio stays close to 1 (target <= 1.2).
- extracting a tar of 10 000 small files through the host's console (tar -xvf: one line of
  output per file), from OK on the archive row to "Finished", against the same line run by the
  shell with its output read (target <= 1.5). The console's output handling must stay linear.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import benchlib

FOLDERS, FILES = 500, 100
ARCHIVE_FILES = int(os.environ.get("KIV_BENCH_ARCHIVE_FILES", 10000))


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


def make_archive(folder, tar):
    src = os.path.join(folder, "src")
    for i in range(ARCHIVE_FILES):
        sub = os.path.join(src, "d%02d" % (i // 500))
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "file-%05d.txt" % i), "w") as out:
            out.write("%d\n" % i)
    subprocess.run(["tar", "-cf", tar, "-C", src, "."], check=True)
    shutil.rmtree(src)


def measure_extraction(host, screen):
    """From OK on the archive's row of the popup to "Finished" on screen. The files that the
    previous run replaced are deleted on a worker after its "Finished": that is waited for first,
    untimed."""
    import time
    from Screens.Console import Console

    def run():
        host.join_threads("discardUnpacked")
        start = time.perf_counter()
        host.press("OK")
        keys = [row[1] for row in screen.cacheDialogPopUP.text_in_rows]
        for _ in range(keys.index("kompresija_extract_to_target_folder")):
            host.press("DOWN")
        host.press("OK")
        message = screen.cacheDialog["message"]
        host.run_until(lambda: screen.cacheDialog.Shown and message.getText() == "Finished", timeout=600)
        seconds = time.perf_counter() - start
        assert not any(isinstance(s, Console) for s in host.stack())
        host.press("OK")
        return seconds
    return run


def extraction(host, root, KIVmain):
    from Components.config import config
    folder = os.path.join(root, "home", "root", "archives")
    dest = os.path.join(root, "home", "root", "unpacked")
    os.makedirs(folder)
    os.makedirs(dest)
    tar = os.path.join(folder, "many.tar")
    make_archive(folder, tar)
    line = "tar -xvf '%s' -C '%s'" % (tar, dest)
    host.console_mode("run")
    config.plugins.filemanagerkiv.LeftPath.value = "/home/root/archives/"
    config.plugins.filemanagerkiv.RightPath.value = "/home/root/unpacked/"
    screen = host.open(KIVmain)
    pane = screen["list_left"]
    pane.moveToIndex([row[0] for row in pane.fileList].index("many.tar"))
    run = measure_extraction(host, screen)
    run()
    files = sum(len(names) for _, _, names in os.walk(dest))
    assert files == ARCHIVE_FILES, files
    def shell():
        start = time.perf_counter()
        subprocess.run(["/bin/sh", "-c", line], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        return time.perf_counter() - start
    ours, base = benchlib.compare_runs(run, shell, rounds=5)
    benchlib.ratio("extract a tar of %d files in the console" % ARCHIVE_FILES, ours, base, 1.5,
                   "the shell, its output read")
    screen.close()
    host.run_pending()


def main():
    benchlib.use_image()
    work = tempfile.mkdtemp(prefix="kiv-bench-actions-")
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "home", "root"))
    os.environ["KIV_ROOT"] = root
    os.environ["PATH"] = benchlib.SIM_BIN + os.pathsep + os.environ.get("PATH", "")
    import hostsim
    host = hostsim.start()
    from Components.config import config
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVmain
    try:
        benchlib.group("file actions")
        tree = os.path.join(root, "home", "root", "tree")
        make_tree(tree)
        du = shutil.which("du")
        config.plugins.filemanagerkiv.LeftPath.value = "/home/root/"
        config.plugins.filemanagerkiv.RightPath.value = "/home/root/"
        screen = host.open(KIVmain)
        pane = screen["list_left"]
        pane.moveToIndex([row[0] for row in pane.fileList].index("tree/"))
        run = measure_in_the_file_manager(host, screen)
        shown = run()
        size = subprocess.run([du, "-sh", tree + "/"], capture_output=True, text=True).stdout.split()[0]
        ours, base = benchlib.compare(run, lambda: subprocess.run([du, "-sh", tree + "/"], stdout=subprocess.DEVNULL,
                                                                  check=True), rounds=21)
        benchlib.ratio("folder size of %d files" % (FOLDERS * FILES), ours, base, 1.2,
                       "du -sh (%s, shown as %r)" % (size, shown))
        screen.close()
        host.run_pending()
        extraction(host, root, KIVmain)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
