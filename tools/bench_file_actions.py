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
  extraction by the shell (target <= 1.4): a compressed tar is not decompressed a second time
  for a listing before the console (that would be 2x). Its own figure is about 1.2 to 1.3x: the
  first 200 members are listed (some 7% of this stream) and each of the 3 000 files moves in by
  a rename. The same again with 256 MiB of stream padding after it, which
  its index is read back behind (target <= 1.5: the padding is read once more than the tool reads
  it, a MiB at a time; four bytes a call took minutes).
- extracting a .tar.bz2 of 10 000 files of 4 KiB, from OK on the row to "Finished", against
  `tar xjf` of the same file into the same file system (target <= 1.3): bzip2 keeps no record of
  its length, and a listing of the whole archive before the console decompressed it twice (2.3x).
- extracting a plain .tar, a .tar.gz and a .tar.bz2, each of 10 000 small files and of three
  files of 64 MiB, from OK on the row to "Finished", against `tar xf` of the same file into the
  same file system by the shell, wall and CPU, whole process against whole process (target <= 1.3
  each for the big files; the small files' figures are for information: `tar xf` shows no
  listing, and the user's other way is the console's line, below): the stream reaches the tool
  through the file manager, which reads only its headers and has the kernel move the members'
  data (splice), never copying it through the process.
- extracting as users extract, through the file manager from OK on the popup's row to
  "Finished", against the console's own line (`echo` and `tar -xvf` in one shell) run in the
  same host console, with the same "Finished" and pane refresh at its end: wall and
  CPU of the whole process, children included (target <= 1.2 each). A plugin's .tar.gz unpacked
  to the root, its folder new and then over an installed copy; a picon set (.tar.xz of 5 000 small
  pictures) into an empty and into a full picon folder; a source tarball of 2 000 files into a
  folder without it; and a tar of 10 000 small files into an empty folder. Our CPU counts the
  deletion of the files an extraction replaced (on a worker after "Finished"): the console's tar
  deletes them as it goes.
  (KIV_BENCH_ROWS=console runs these rows alone.) Each row takes five rounds and two seconds of
  each side at least, and more, up to 40, until both its figures have stayed within 1 % over five
  rounds.
- a pax sparse map of a million places in a .tar.gz of 4 KiB, from OK on the row to its refusal
  on screen (target <= 1 s: a map read again from its start at every block took minutes); and,
  for information, a sparse file of the most places the file manager holds (65 536), from OK to
  "Finished", against the tool's own extraction by the shell: its map is read once, as it comes
  (a few ms), and the tool's 65 536 truncations are most of either. (KIV_BENCH_ROWS=sparse runs
  these rows alone.)
- the main loop's longest step (a key, a posted call, a timer, the screen's open) as the file
  manager opens, as an extraction starts (from OK on the archive to its console) and as a small
  text is saved, with our records in /etc/enigma2 of 100 000 lines and with records of one 10 MB
  line (target <= 50 ms each): records are read and rewritten off the main loop, or within a
  bound.
"""
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

import benchlib

FOLDERS, FILES = 500, 100
ARCHIVE_FILES = int(os.environ.get("KIV_BENCH_ARCHIVE_FILES", 10000))
XZ_FILES = 3000
BIG_FILES, BIG_SIZE = 3, 64 << 20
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


def opened_at(host, KIVmain, left, right, name):
    """The file manager opened on the box's folders `left` and `right`, the row `name` of the left
    pane selected."""
    from Components.config import config
    config.plugins.filemanagerkiv.LeftPath.value = left
    config.plugins.filemanagerkiv.RightPath.value = right
    screen = host.open(KIVmain)
    host.join_threads("listPane")            # the panes go to their start folders from workers
    pane = screen["list_left"]
    pane.moveToIndex([row[0] for row in pane.fileList].index(name))
    return screen


def to_popup_row(host, screen, key):
    """The popup is up: its mark goes down to the row `key`."""
    keys = [row[1] for row in screen.cacheDialogPopUP.text_in_rows]
    for _ in range(keys.index(key)):
        host.press("DOWN")


def measure_in_the_file_manager(host, screen):
    """From the menu row to the result on screen."""
    def run():
        host.press("MENU")
        to_popup_row(host, screen, "calculate_folder_size")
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


# each byte one of 16 letters
SIXTEEN = bytes(b"abcdefghijklmnop"[b & 15] for b in range(256))


def picon_like(i):
    """4 KiB that xz halves, as pictures of a picon pack: decompressing them is the work."""
    return random.Random(i).randbytes(4096).translate(SIXTEEN)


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


def processor_seconds():
    """The CPU this process and its ended children took, every thread of it."""
    own, children = resource.getrusage(resource.RUSAGE_SELF), resource.getrusage(resource.RUSAGE_CHILDREN)
    return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime


def measure_extraction(host, screen, cpu=None):
    """From OK on the archive's row of the popup to "Finished" on screen. The files that the
    previous run replaced are deleted on a worker after its "Finished": that is waited for first,
    untimed. `cpu`: a list that gets the CPU of each run (the whole process, its children too)."""
    import time
    from Screens.Console import Console

    def run():
        host.join_threads("placeUnpacked")
        host.join_threads("discardUnpacked")
        host.run_pending()
        used = processor_seconds()
        start = time.perf_counter()
        host.press("OK")
        to_popup_row(host, screen, "kompresija_extract_to_target_folder")
        host.press("OK")
        message = screen.cacheDialog["message"]
        host.run_until(lambda: screen.cacheDialog.Shown and message.getText() == "Finished", timeout=600)
        seconds = time.perf_counter() - start
        if cpu is not None:
            cpu.append(processor_seconds() - used)
        assert not any(isinstance(s, Console) for s in host.stack())
        host.press("OK")
        return seconds
    return run


def extraction(host, root, KIVmain, name, files, goal, title, body=lambda i: b"%d\n" % i, steps=None, like=None,
               padding=0, baseline=("tar -xvf", "the shell, its output read"), cpu=False, rounds=5):
    """`goal`: None for a figure without a goal. `like`: a copy of that archive, followed by
    `padding` zeros (an xz stream's padding).
    `baseline`: the tool's line that extracts the archive by the shell, and its name. `cpu`: the
    CPU of both is a goal too, the least of the rounds of each."""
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
    line = "%s '%s' -C '%s'" % (baseline[0], tar, dest)
    host.console_mode("run")
    screen = opened_at(host, KIVmain, "/home/root/archives-%s/" % name, "/home/root/unpacked-%s/" % name, name)
    our_cpu, base_cpu = [], []
    run = measure_extraction(host, screen, our_cpu)
    run()
    del our_cpu[:]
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
        used = processor_seconds()
        start = time.perf_counter()
        subprocess.run(["/bin/sh", "-c", line], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        seconds = time.perf_counter() - start
        base_cpu.append(processor_seconds() - used)
        return seconds
    mine, base = benchlib.compare_runs(ours, shell, rounds=rounds)
    figures = [(title + ", wall", mine, base), (title + ", CPU", min(our_cpu), min(base_cpu))] if cpu else \
        [(title, mine, base)]
    for what, our_seconds, base_seconds in figures:
        if goal is None:
            # for information: the user's other way is the console's line (console_rows)
            benchlib.report(what, our_seconds / base_seconds, "x",
                            "ours %.3f s, %s %.3f s" % (our_seconds, baseline[1], base_seconds))
        else:
            benchlib.ratio(what, our_seconds, base_seconds, goal, baseline[1])
    if steps:
        benchlib.figure("extract %d files over old ones, longest main-loop step" % files, min(longest) * 1000, 50,
                        "ms")
    screen.close()
    host.run_pending()
    # said after every goal is stated
    return None if count == files else "%s: %d files unpacked, not %d" % (name, count, files)


class AllSteps(MainLoopSteps):
    """MainLoopSteps, and every key's dispatch."""
    def __init__(self):
        super().__init__()
        import hostsim.keys as keys
        self.keys, self.real_key = keys, keys.dispatch_key

        def timed(*args, **kwargs):
            start = time.perf_counter()
            try:
                return self.real_key(*args, **kwargs)
            finally:
                self.steps.append(time.perf_counter() - start)
        keys.dispatch_key = timed

    def close(self):
        super().close()
        self.keys.dispatch_key = self.real_key


def records_of(root, kind):
    """Our three records in the box's /etc/enigma2: of 100 000 lines each, as an interrupted run
    would write them, or one line of 10 MB, as damage leaves them."""
    settings = os.path.join(root, "etc", "enigma2")
    disk = os.path.join(root, "media", "hdd")
    for name, line in ((".kiv-unpacking", lambda i: b"%032x %s/.kiv-extracting-%06d" % (i, disk.encode(), i)),
                       (".kiv-save-temporaries", lambda i: b"F%x %d %s/.notes-%d.txt.Ab12Cd" % (i, i, disk.encode(), i)),
                       (".kiv-archive-links", lambda i: b"F%x %d %s/link-%d" % (i, i, disk.encode(), i))):
        with open(os.path.join(settings, name), "wb") as out:
            if kind == "lines":
                out.write(b"".join(line(i) + b"\0" for i in range(100000)))
            else:
                out.write(b"x" * (10 << 20))
    # on the disk, as records left by an earlier run are: a save's sync then writes only its own
    os.sync()


def records_steps(host, root, KIVmain, rounds=5):
    """The longest main-loop step as the file manager opens, as an extraction starts and as a
    small text is saved, over records of each kind: the least of `rounds` rounds."""
    from Components.config import config
    from Screens.VirtualKeyBoard import VirtualKeyBoard
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVPreviewTextFile
    folder = os.path.join(root, "home", "root", "records")
    os.makedirs(os.path.join(folder, "into"))
    make_archive(folder, os.path.join(folder, "small.tar"), files=10)
    notes = os.path.join(folder, "notes.txt")
    host.console_mode("run")
    config.plugins.filemanagerkiv.LeftPath.value = "/home/root/records/"
    config.plugins.filemanagerkiv.RightPath.value = "/home/root/records/into/"

    def one_round(kind, steps):
        # the file manager opens, and its start removes what the records name
        records_of(root, kind)
        steps.take()
        start = time.perf_counter()
        screen = host.session.open(KIVmain)
        opened = time.perf_counter() - start
        for name in ("discardLeftovers", "forgetLeftLinks", "removeSaveLeftovers", "listPane"):
            host.join_threads(name)
        figures = [max(opened, steps.take())]
        # an extraction starts: from OK on the archive to its console
        records_of(root, kind)
        pane = screen["list_left"]
        pane.moveToIndex([row[0] for row in pane.fileList].index("small.tar"))
        host.press("OK")
        to_popup_row(host, screen, "kompresija_extract_to_target_folder")
        consoles = len(host.events("console.open"))
        steps.take()
        host.press("OK")
        host.run_until(lambda: len(host.events("console.open")) > consoles)
        figures.append(steps.take())
        message = screen.cacheDialog["message"]
        host.run_until(lambda: screen.cacheDialog.Shown and message.getText().startswith("Finished"), timeout=600)
        host.press("OK")
        host.join_threads("placeUnpacked")
        host.join_threads("discardUnpacked")
        screen.close()
        host.run_pending()
        # a small save
        records_of(root, kind)
        with open(notes, "wb") as out:
            out.write(b"one\ntwo\n")
        viewer = host.open(KIVPreviewTextFile, notes)
        host.press("GREEN")
        host.answer("ONE", VirtualKeyBoard)
        host.press("EXIT")
        steps.take()
        host.press("OK")
        host.run_until(lambda: viewer not in host.stack())
        figures.append(steps.take())
        host.join_threads("forgetSaveTemporaries")
        return figures

    for kind, title in ("lines", "records of 100 000 lines"), ("damaged", "records of one 10 MB line"):
        steps = AllSteps()
        try:
            least = [min(figure) for figure in zip(*(one_round(kind, steps) for _ in range(rounds)))]
        finally:
            steps.close()
        for what, seconds in zip(("file manager opens", "an extraction starts", "a small save"), least):
            benchlib.figure("%s, %s: longest main-loop step" % (what, title), seconds * 1000, 50, "ms",
                            detail="the least of %d rounds" % rounds)


# ---------------------------------------------------------------- as users extract, against the console

PLUGIN = "usr/lib/enigma2/python/Plugins/Extensions/BenchPlugin"
PICONS, SOURCE_FILES = 5000, 2000


def text_like(i, size):
    """`size` bytes of source-like text (gzip takes it to about a quarter)."""
    words = random.Random(i).choices((b"self", b"return", b"def", b"import", b"value", b"    ", b"(", b")",
                                      b"\n", b"if", b"else", b"name", b"config", b"=", b"%d" % i), k=size // 3)
    return b" ".join(words)[:size]


def plugin_tree(src):
    """A plugin as its .tar.gz holds it from /: some 300 members, sources, their compiled
    forms, pictures and translations, under a few folders."""
    base = os.path.join(src, PLUGIN)
    files = []
    for i in range(60):
        files.append(("%s.py" % ("module%02d" % i), text_like(i, 2000 + i * 150)))
        files.append(("__pycache__/module%02d.cpython-313.pyc" % i,
                      random.Random(i).randbytes(1500 + i * 100)))
    for i in range(120):
        files.append(("icons/icon%03d.png" % i, random.Random(1000 + i).randbytes(800 + i * 40)))
    for i, lang in enumerate(("de", "fr", "it", "nl", "pl", "ru", "es", "sk", "cs", "hr", "hu", "tr",
                              "el", "sv", "fi", "da", "nb", "pt", "ro", "uk")):
        files.append(("locale/%s/LC_MESSAGES/BenchPlugin.mo" % lang, text_like(2000 + i, 9000)))
        files.append(("locale/%s/LC_MESSAGES/BenchPlugin.po" % lang, text_like(3000 + i, 12000)))
    for i in range(6):
        files.append(("skins/skin%d.xml" % i, text_like(4000 + i, 6000)))
    for name, body in files:
        path = os.path.join(base, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(body)
    return ["usr"]


def picon_tree(src):
    """A picon set: 5 000 small pictures, named by their services, in one folder."""
    for i in range(PICONS):
        name = "1_0_19_%X_%X_13E_820000_0_0_0.png" % (i + 1, 1000 + i // 50)
        with open(os.path.join(src, name), "wb") as out:
            out.write(random.Random(i).randbytes(600 + i % 11 * 300))
    return ["."]


def source_tree(src):
    """A release's source tarball: name-1.0/ holding 2 000 files in 80 folders."""
    base = os.path.join(src, "name-1.0")
    for i in range(SOURCE_FILES):
        path = os.path.join(base, "part%02d" % (i % 16), "sub%02d" % (i % 80 // 16), "file%04d.c" % i)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(text_like(i, 500 + i % 23 * 250))
    return ["name-1.0"]


def small_tree(src):
    """10 000 small files in 20 folders."""
    for i in range(ARCHIVE_FILES):
        sub = os.path.join(src, "d%02d" % (i // 500))
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "file-%05d.txt" % i), "wb") as out:
            out.write(b"%d\n" % i)
    return ["."]


def archive_of(folder, name, tree):
    """The archive `name` (its suffix says its compression) of what `tree` makes."""
    src = os.path.join(folder, "src-" + name)
    os.makedirs(src)
    members = tree(src)
    tar = os.path.join(folder, name)
    subprocess.run(["tar", "-caf", tar, "-C", src, "--"] + members, check=True)
    shutil.rmtree(src)
    return tar


def emptied(folder):
    """`folder` as an empty folder."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


# what the message dialog says on the way to "Finished"
_ON_THE_WAY = ("", "Checking the archive, please wait...", "Placing the extracted entries, please wait...")


class AsUsersExtract:
    """The archive `name` of `tree`, extracted into the box's folder `into` through the file
    manager by the popup's `row` (`ours`), or by the console's plain line (`line`): each call one
    run, its wall seconds returned and its CPU (the whole process, its children too) appended to
    `our_cpu` or `line_cpu`. `fresh`: the box's folder that is made new (emptied, or removed when
    it is not `into`) before each run, untimed; without it each run goes over the files of the
    one before."""

    def __init__(self, host, root, KIVmain, name, tree, into, row, fresh=None):
        self.host, self.root, self.row, self.fresh, self.into = host, root, row, fresh, into
        archives = os.path.join(root, "home", "root", "console-archives")
        os.makedirs(archives, exist_ok=True)
        tar = archive_of(archives, name, tree)
        dest = os.path.join(root, into.lstrip("/"))
        os.makedirs(dest, exist_ok=True)
        host.console_mode("run")
        self.screen = opened_at(host, KIVmain, "/home/root/console-archives/",
                                into if into.endswith("/") else into + "/", name)
        self.text = "echo Extracting, please wait...\ntar -xvf '%s' -C '%s'" % (tar, dest)
        self.our_cpu, self.line_cpu = [], []

    def _settled(self):
        """The work that follows "Finished" on either side: the replaced files deleted (ours), the
        panes' refresh, whose look runs on a worker and whose listing then runs on the main loop."""
        self.host.join_threads("placeUnpacked")
        self.host.join_threads("discardUnpacked")
        self.host.run_pending()
        self.host.join_threads("listPane")
        self.host.run_pending()

    def _ready(self):
        self._settled()
        if self.fresh is not None:
            target = os.path.join(self.root, self.fresh.lstrip("/"))
            if self.fresh == self.into:
                emptied(target)
            else:
                shutil.rmtree(target, ignore_errors=True)
            os.sync()

    def _finished(self):
        """Waits for "Finished"; any other message that stays up ends the bench with its text."""
        dialog = self.screen.cacheDialog
        message = dialog["message"]
        self.host.run_until(lambda: dialog.Shown and message.getText() not in _ON_THE_WAY, timeout=600)
        if message.getText() != "Finished":
            raise AssertionError("the extraction ended with: %r" % message.getText())

    def ours(self):
        from Screens.Console import Console
        host, screen = self.host, self.screen
        self._ready()
        used = processor_seconds()
        start = time.perf_counter()
        host.press("OK")
        to_popup_row(host, screen, self.row)
        host.press("OK")
        self._finished()
        seconds = time.perf_counter() - start
        assert not any(isinstance(s, Console) for s in host.stack())
        # the replaced files, deleted on a worker after "Finished", and the panes' refresh that
        # follows are work of ours too
        self._settled()
        self.our_cpu.append(processor_seconds() - used)
        host.press("OK")
        return seconds

    def line(self):
        from Screens.Console import Console
        host, screen = self.host, self.screen
        self._ready()
        used = processor_seconds()
        start = time.perf_counter()

        def run_after():
            screen.KIVdialogStart(-1, "Information", "Finished", ikona="information")
            screen.doRefresh()
        host.session.open(Console, "Extracting...", [self.text], finishedCallback=run_after, closeOnSuccess=True)
        self._finished()
        seconds = time.perf_counter() - start
        # the refresh that follows is the line's as ours is ours
        self._settled()
        self.line_cpu.append(processor_seconds() - used)
        host.run_until(lambda: not any(isinstance(s, Console) for s in host.stack()))
        host.press("OK")
        return seconds

    def close(self):
        self.screen.close()
        self.host.run_pending()


def as_users_extract(host, root, KIVmain, title, name, tree, into, row, fresh=None, rounds=5, most=40, goal=1.2,
                     steady=0.01, spent=2.0, window=5):
    """Ours against the console's line (AsUsersExtract), in turns (each first in half the rounds)
    after one untimed run of each (the first timed one of each then meets the same destination):
    `rounds` times each and for `spent` seconds of each side at least, and on up to `most` until
    both figures, the least wall of ours over the least of the line's and the same for CPU, have
    stayed within `steady` over the last `window` rounds. A run that met the machine's other work
    raises neither least, but a row whose every run of one side met it would, and the least of a
    few runs of a row of some 50 ms is still a draw (1.00x to 1.28x over five of them where thirty
    give 1.09x): the row takes the rounds its figure needs."""
    runs = AsUsersExtract(host, root, KIVmain, name, tree, into, row, fresh)
    runs.ours()
    runs.line()
    del runs.our_cpu[:], runs.line_cpu[:]
    mine, base, figures = [], [], []
    for r in range(most):
        if r % 2:
            base.append(runs.line())
            mine.append(runs.ours())
        else:
            mine.append(runs.ours())
            base.append(runs.line())
        figures.append((min(mine) / min(base), min(runs.our_cpu) / min(runs.line_cpu)))
        last = figures[-window:]
        if r + 1 >= rounds and min(sum(mine), sum(base)) >= spent and len(last) == window and all(
                max(f[i] for f in last) - min(f[i] for f in last) <= steady * min(f[i] for f in last) for i in (0, 1)):
            break
    benchlib.ratio(title + ", wall", min(mine), min(base), goal, "the line in the console")
    benchlib.ratio(title + ", CPU", min(runs.our_cpu), min(runs.line_cpu), goal, "the line in the console")
    runs.close()


def console_rows(host, root, KIVmain):
    """Each archive as users extract it, against the console's plain line."""
    plugin = os.path.join(PLUGIN, "")
    as_users_extract(host, root, KIVmain, "a plugin's .tar.gz to /, its folder new", "plugin-new.tar.gz",
                     plugin_tree, "/", "kompresija_extract_to_root_folder", fresh="/" + plugin)
    as_users_extract(host, root, KIVmain, "the same over an installed copy", "plugin-over.tar.gz", plugin_tree,
                     "/", "kompresija_extract_to_root_folder")
    as_users_extract(host, root, KIVmain, "%d picons (.tar.xz) into an empty folder" % PICONS, "picons-new.tar.xz",
                     picon_tree, "/usr/share/enigma2/picon", "kompresija_extract_to_target_folder",
                     fresh="/usr/share/enigma2/picon")
    as_users_extract(host, root, KIVmain, "the same into a full picon folder", "picons-over.tar.xz", picon_tree,
                     "/usr/share/enigma2/picon", "kompresija_extract_to_target_folder")
    as_users_extract(host, root, KIVmain, "a source tarball of %d files, new" % SOURCE_FILES, "name-1.0.tar.gz",
                     source_tree, "/home/root/src", "kompresija_extract_to_target_folder", fresh="/home/root/src")
    as_users_extract(host, root, KIVmain, "a tar of %d small files into an empty folder" % ARCHIVE_FILES,
                     "small-files.tar", small_tree, "/home/root/small", "kompresija_extract_to_target_folder",
                     fresh="/home/root/small")


def pax_sparse(name, places, real):
    """GNU's pax sparse file (1.0) without data: its map at its data's start, "<count>\n" then each
    place's "<offset>\n<length>\n", in a tar of that one member."""
    def member(path, data, kind=b"0"):
        h = bytearray(512)
        h[0:len(path)] = path
        h[100:148] = b"0000644\x000000000\x000000000\x00%011o\x0000000000000\x00" % len(data)
        h[156:157] = kind
        h[257:265] = b"ustar\x0000"
        h[148:156] = b" " * 8
        h[148:156] = b"%06o\x00 " % sum(h)
        return bytes(h) + data + b"\x00" * (-len(data) % 512)
    records = b""
    for key, value in ((b"GNU.sparse.major", b"1"), (b"GNU.sparse.minor", b"0"), (b"GNU.sparse.name", name),
                       (b"GNU.sparse.realsize", b"%d" % real)):
        rest = b" %s=%s\n" % (key, value)
        records += b"%d%s" % (len(rest) + len(str(len(rest) + 2)), rest)
    mapped = b"%d\n" % len(places) + b"".join(b"%d\n%d\n" % place for place in places)
    return member(b"PaxHeaders/" + name, records, b"x") + member(b"./GNUSparseFile.1/" + name, mapped) + bytes(1024)


def sparse_rows(host, root, KIVmain):
    """A sparse map of a million places, refused; one of the most places the feed holds, landed."""
    folder = os.path.join(root, "home", "root", "archives-million.tar.gz")
    os.makedirs(folder)
    with open(os.path.join(folder, "million.tar.gz"), "wb") as f:
        f.write(subprocess.run(["gzip", "-9c"], input=pax_sparse(b"s.img", [(0, 0)] * 1000000, 0),
                               capture_output=True, check=True).stdout)
    screen = opened_at(host, KIVmain, "/home/root/archives-million.tar.gz/", "/home/root/", "million.tar.gz")
    message = screen.cacheDialog["message"]

    def refused():
        start = time.perf_counter()
        host.press("OK")
        to_popup_row(host, screen, "kompresija_extract_to_target_folder")
        host.press("OK")
        host.run_until(lambda: screen.cacheDialog.Shown and "longer than the feed holds" in message.getText(),
                       timeout=600)
        seconds = time.perf_counter() - start
        host.press("OK")
        return seconds
    benchlib.figure("a sparse map of a million places (.tar.gz of %d KiB), OK to its refusal"
                    % (os.path.getsize(os.path.join(folder, "million.tar.gz")) >> 10), benchlib.least(refused), 1, "s")
    screen.close()
    host.run_pending()
    held = os.path.join(root, "home", "root", "archives-held.tar.gz")
    os.makedirs(held)
    with open(os.path.join(held, "held.tar.gz"), "wb") as f:
        f.write(subprocess.run(["gzip", "-9c"], input=pax_sparse(b"s.img", [(i * 4096, 0) for i in range(65536)],
                                                                 65536 * 4096),
                               capture_output=True, check=True).stdout)
    return extraction(host, root, KIVmain, "sparse.tar.gz", 1, None,
                      "a sparse file of 65 536 places (the most held), OK to Finished", like="held.tar.gz")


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
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVmain
    try:
        benchlib.group("file actions")
        if os.environ.get("KIV_BENCH_ROWS") == "sparse":
            wrong = sparse_rows(host, root, KIVmain)
            if wrong:
                print("  " + wrong)
            return 1 if wrong else 0
        console_rows(host, root, KIVmain)
        if os.environ.get("KIV_BENCH_ROWS") == "console":
            return 0
        tree = os.path.join(root, "home", "root", "tree")
        make_tree(tree)
        du = shutil.which("du")
        screen = opened_at(host, KIVmain, "/home/root/", "/home/root/", "tree/")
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
        wrong.append(extraction(host, root, KIVmain, "picons.tar.xz", XZ_FILES, 1.4,
                                "extract a .tar.xz of %d files, OK to Finished" % XZ_FILES, body=picon_like))
        wrong.append(extraction(host, root, KIVmain, "padded.tar.xz", XZ_FILES, 1.5,
                                "the same with 256 MiB of stream padding", like="picons.tar.xz",
                                padding=PADDING))
        wrong.append(extraction(host, root, KIVmain, "picons.tar.bz2", ARCHIVE_FILES, 1.3,
                                "extract a .tar.bz2 of %d files, OK to Finished" % ARCHIVE_FILES, body=picon_like,
                                baseline=("tar xjf", "tar xjf into the same file system")))
        # the feed's own cost: a plain, a gzip and a bzip2 tar, of many small files and of a few big
        # ones, against the shell's tar of the same file
        for suffix in ("tar", "tar.gz", "tar.bz2"):
            wrong.append(extraction(host, root, KIVmain, "small." + suffix, ARCHIVE_FILES, None,
                                    "extract a .%s of %d small files" % (suffix, ARCHIVE_FILES),
                                    baseline=("tar xf", "tar xf into the same file system"), cpu=True))
            wrong.append(extraction(host, root, KIVmain, "big." + suffix, BIG_FILES, 1.3,
                                    "extract a .%s of %d files of %d MiB" % (suffix, BIG_FILES, BIG_SIZE >> 20),
                                    body=lambda i: random.Random(i).randbytes(BIG_SIZE).translate(SIXTEEN),
                                    baseline=("tar xf", "tar xf into the same file system"), cpu=True,
                                    rounds=3 if suffix == "tar.bz2" else 5))
        wrong.append(sparse_rows(host, root, KIVmain))
        records_steps(host, root, KIVmain)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    wrong = [w for w in wrong if w]
    for w in wrong:
        print("  " + w)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
