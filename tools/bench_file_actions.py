#!/usr/bin/python3
"""Benchmark of the file actions, each against the shell doing the same work in the same run:

- folder size of a tree of 50 000 files, from choosing "Calculate Size" in the context menu to
  the result in the message dialog, against `du -sh` of the same tree. Nothing of ours walks the
  tree, so the ratio stays close to 1 (target <= 1.2).
- extracting a tar of 10 000 small files through the host's console (tar -xvf: one line of
  output per file), from OK on the archive row to "Finished", against the same line run by the
  shell with its output read (target <= 1.5). The console's output handling must stay linear.
  Meanwhile the longest main-loop step is taken, from the row to "Finished", each run over the
  files of the one before (target <= 50 ms): the unpacked files move in on a worker.
- extracting a .tar.xz of 3 000 files, from OK on the row to "Finished", against the tool's own
  extraction by the shell (target <= 1.3): a compressed tar is not decompressed a second time
  for a listing before the console. The same again with 256 MiB of stream padding after it, which
  its index is read back behind (target <= 1.5: the padding is read once more than the tool reads
  it, a MiB at a time; four bytes a call took minutes).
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
XZ_FILES = 3000
# zeros after the xz stream, which its index is found behind (written: a download's padding is no
# hole of the file system)
PADDING = 256 << 20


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


def make_archive(folder, tar, files=ARCHIVE_FILES, body=lambda i: b"%d\n" % i):
    src = os.path.join(folder, "src")
    for i in range(files):
        sub = os.path.join(src, "d%02d" % (i // 500))
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "file-%05d.txt" % i), "wb") as out:
            out.write(body(i))
    subprocess.run(["tar", "-caf", tar, "-C", src, "."], check=True)
    shutil.rmtree(src)


def picon_like(i):
    """4 KiB that xz halves, as pictures of a picon pack: decompressing them is the work."""
    import random
    r = random.Random(i)
    return bytes(r.choice(b"abcdefghijklmnop") for _ in range(4096))


class MainLoopSteps:
    """The time of each call the main loop makes (posted calls, timers, the console's output)."""
    def __init__(self):
        import hostsim.core as core
        self.core, self.steps, self.real = core, [], core.call_host

        def timed(fn, *args, where=None):
            start = time.perf_counter()
            try:
                return self.real(fn, *args, where=where)
            finally:
                self.steps.append(time.perf_counter() - start)
        core.call_host = timed

    def take(self):
        longest, self.steps = max(self.steps, default=0.0), []
        return longest

    def close(self):
        self.core.call_host = self.real


def measure_extraction(host, screen):
    """From OK on the archive's row of the popup to "Finished" on screen. The files that the
    previous run replaced are deleted on a worker after its "Finished": that is waited for first,
    untimed."""
    import time
    from Screens.Console import Console

    def run():
        host.join_threads("placeUnpacked")
        host.join_threads("discardUnpacked")
        host.run_pending()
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


def extraction(host, root, KIVmain, name, files, goal, title, body=lambda i: b"%d\n" % i, steps=None, like=None,
               padding=0):
    """`like`: a copy of that archive, followed by `padding` zeros (an xz stream's padding)."""
    from Components.config import config
    folder = os.path.join(root, "home", "root", "archives-" + name)
    dest = os.path.join(root, "home", "root", "unpacked-" + name)
    os.makedirs(folder)
    os.makedirs(dest)
    tar = os.path.join(folder, name)
    if like:
        shutil.copyfile(os.path.join(root, "home", "root", "archives-" + like, like), tar)
    else:
        make_archive(folder, tar, files, body)
    with open(tar, "ab") as f:
        for _ in range(padding >> 20):
            f.write(bytes(1 << 20))
    line = "tar -xvf '%s' -C '%s'" % (tar, dest)
    host.console_mode("run")
    config.plugins.filemanagerkiv.LeftPath.value = "/home/root/archives-%s/" % name
    config.plugins.filemanagerkiv.RightPath.value = "/home/root/unpacked-%s/" % name
    screen = host.open(KIVmain)
    pane = screen["list_left"]
    pane.moveToIndex([row[0] for row in pane.fileList].index(name))
    run = measure_extraction(host, screen)
    run()
    # "Finished" comes while the placing worker still removes its unpacking folder: counted once
    # it is gone
    host.join_threads("placeUnpacked")
    host.join_threads("discardUnpacked")
    host.run_pending()
    count = sum(len(names) for _, _, names in os.walk(dest))
    longest = []
    def ours():
        if steps:
            steps.take()
        seconds = run()
        if steps:
            longest.append(steps.take())
        return seconds
    def shell():
        start = time.perf_counter()
        subprocess.run(["/bin/sh", "-c", line], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        return time.perf_counter() - start
    mine, base = benchlib.compare_runs(ours, shell, rounds=5)
    benchlib.ratio(title, mine, base, goal, "the shell, its output read")
    if steps:
        benchlib.figure("extract %d files over old ones, longest main-loop step" % files, min(longest) * 1000, 50,
                        "ms")
    screen.close()
    host.run_pending()
    # said after every goal is stated
    return None if count == files else "%s: %d files unpacked, not %d" % (name, count, files)


def main():
    benchlib.use_image()
    work = tempfile.mkdtemp(prefix="kiv-bench-actions-")
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "home", "root"))
    # where the extractions keep their records, as on the box
    os.makedirs(os.path.join(root, "etc", "enigma2"))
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
        steps = MainLoopSteps()
        try:
            wrong = [extraction(host, root, KIVmain, "many.tar", ARCHIVE_FILES, 1.5,
                                "extract a tar of %d files in the console" % ARCHIVE_FILES, steps=steps)]
        finally:
            steps.close()
        wrong.append(extraction(host, root, KIVmain, "picons.tar.xz", XZ_FILES, 1.3,
                                "extract a .tar.xz of %d files, OK to Finished" % XZ_FILES, body=picon_like))
        wrong.append(extraction(host, root, KIVmain, "padded.tar.xz", XZ_FILES, 1.5,
                                "the same with 256 MiB of stream padding", like="picons.tar.xz",
                                padding=PADDING))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    wrong = [w for w in wrong if w]
    for w in wrong:
        print("  " + w)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
