#!/usr/bin/python3
"""Benchmarks of the file viewers, each against Python doing the same work in the same process.

The text viewer, from its open to the rows in the widget (a file over 1 MiB is read on a worker,
so the time runs until its rows arrive on the main loop), against Python's universal-newline
reader told the encoding, in turns, each goal stated for the best round (the least time of each)
and for the worst (the round in which ours took longest beside the reader's time next to it):
- 20 MiB of short ASCII lines, of 80-byte and of 160-byte log lines (goal <= 2x);
- 20 MiB of non-ASCII UTF-8 (goal <= 3x) and of Windows-1250 subtitles (goal <= 2x), their
  character set judged by the detector;
- a 50 MiB log (goal <= 2x), and the main loop's longest step meanwhile: the open itself, a
  posted call, a timer or a wait for the interpreter lock (each call of the loop a step, as each
  is a turn of the box's loop), the longest of three opens, the first open of the viewer in the
  process among them (goal <= 50 ms); and while an edit of it is saved and the viewer closes,
  until the rows it held are let go (goal <= 50 ms);
- a cut-off Windows-1250 download of 40 MiB in lines of 1 MiB (goal <= 2x), and the main loop's
  longest step while it opens and while an edit of it is saved, the same way (goal <= 50 ms; the
  host's list converts and lays out each row it draws whole: it is given the rows cut to what a
  screen shows);
- a file of one line of 54 MB (minified JSON, a log without line ends) in ASCII, in UTF-8 and in
  Windows-1250: the main loop's longest step while it opens (the longest of three opens) and
  while it is edited (a line inserted after it, so that it gains its line end), saved and let go
  (goal <= 50 ms each);
- every main loop's step above once more beside one busy process per core, which the bench starts
  for those rows alone and ends after them (goal <= 50 ms each): a worker cut off by the scheduler
  while it holds what the main loop needs (the interpreter lock, the process's memory map) makes
  the main loop wait for the busy processes' turns;
- how many cores the bench ran on (its affinity: `taskset -c 0-3` confines it to four, and the
  busy rows then start four busy processes there), and the machine's load as it began;
- the character-set detection alone, per MiB of the Windows-1250 file, against libuchardet per
  MiB of the same text, over its first MiB (goal <= 0.02x: the sample spares the detector the
  whole text).

The image viewer's pictures of a folder of 20 000 entries against listing the folder and testing
each name's ending in Python (goal <= 2x).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import weakref

import benchlib

MIB = 1024 * 1024
ENTRIES = 20000
PICTURE_ENDINGS = (".jpg", ".png", "jpeg", "bmp", "gif")
DETECT_BENCH = os.path.join(benchlib.BUILD, "tests", "cpp", "viewers_bench")

CROATIAN = """\u0160to \u0107e\u0161 raditi ve\u010deras? \u010cekaj me ispred ku\u0107e.
\u0110ur\u0111a je do\u0161la ku\u0107i tek poslije pono\u0107i, umorna i gladna.
\u017duri\u0161 li negdje? Moramo razgovarati o onome \u0161to se dogodilo.
Ne znam za\u0161to si mi lagao, ali vi\u0161e ti ne vjerujem.
Sutra ujutro idemo na more, ponesi \u0161e\u0161ir i kremu za sun\u010danje.""".split("\n")


def write_lines(path, size, make_line, encoding="utf-8"):
    with open(path, "w", encoding=encoding, newline="") as f:
        written = i = 0
        while written < size:
            text = make_line(i)
            f.write(text)
            written += len(text.encode(encoding))
            i += 1


def log_line(width):
    """A log line of `width` bytes with its line end."""
    def make(i):
        head = "2025-01-01 12:%02d:%02d.%03d INFO  [player] " % (i // 60 % 60, i % 60, i % 1000)
        tail = " event %07d\n" % i
        return head + ("buffer refilled, stream healthy, " * 6)[:width - len(head) - len(tail)] + tail
    return make


def subtitle_cue(i):
    s = 3 * i
    return "%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\n%s\n\n" % (
        i + 1, s // 3600, s // 60 % 60, s % 60, s // 3600, s // 60 % 60, s % 60 + 2, CROATIAN[i % len(CROATIAN)])


def cut_off_download(path, size):
    """A Windows-1250 page in lines of 1 MiB, cut off in the middle of one, with the zeros of the
    space the download had reserved behind it."""
    line = " ".join(CROATIAN) + " "
    line = line * (MIB // len(line.encode("cp1250")))
    with open(path, "wb") as f:
        text = ((line + "\r\n") * (size // len(line) + 1)).encode("cp1250")[:size - 4096]
        f.write(text + b"\0" * 4096)


ONE_LINE = 54 * 1000 * 1000
ONE_LINE_TEXTS = {
    "ASCII": ("ascii", '{"id": 7, "name": "minified", "tags": ["a", "b"], "ok": true}, '),
    "UTF-8": ("utf-8", '{"naslov": "\u0160to \u0107e\u0161 raditi?", "cijena": "5 \u20ac", '
                       '"\u0433\u043e\u0440\u043e\u0434": "\u041c\u043e\u0441\u043a\u0432\u0430"}, '),
    "Windows-1250": ("cp1250", " ".join(CROATIAN) + " "),
}


def one_line_file(path, name):
    """A file of one line of about 54 MB without a line end, in the encoding `name` names."""
    codec, piece = ONE_LINE_TEXTS[name]
    with open(path, "wb") as f:
        f.write((piece * (ONE_LINE // len(piece.encode(codec)))).encode(codec))


def python_lines(path, encoding):
    with open(path, encoding=encoding) as f:   # universal newlines
        return f.readlines()


class LoopSteps:
    """The main loop's steps while in the `with`: each call the loop makes (a posted call, a timer,
    the pump's delivery: each a turn of the box's loop, where the stand-in's loop runs every call
    that is due in one go), timed from the end of the step before it, so that a wait for the
    interpreter lock before a call counts too; `mark()` ends a step of the caller's own (the open,
    a wait for the next event). `longest`: the longest step so far."""

    def __enter__(self):
        import hostsim.core as core
        self.core, self.real = core, core.call_host
        self.last, self.longest, self.depth = time.perf_counter(), 0.0, 0

        def timed(fn, *args, where=None):
            self.depth += 1
            try:
                return self.real(fn, *args, where=where)
            finally:
                self.depth -= 1
                if self.depth == 0:
                    self.mark()
        core.call_host = timed
        return self

    def mark(self):
        now = time.perf_counter()
        self.longest = max(self.longest, now - self.last)
        self.last = now

    def __exit__(self, *exc):
        self.core.call_host = self.real


def open_and_watch(host, cls, path, tick=1.0):
    """Opens the viewer as OK does and runs the main loop until its rows are in the widget:
    (seconds to the rows, the main loop's longest step meanwhile, the screen). Between its steps
    the loop waits for its next event, or `tick` seconds at most (a ticking timer)."""
    with LoopSteps() as steps:
        start = steps.last
        screen = host.session.open(cls, path)
        steps.mark()
        while True:
            host.loop.run_instant()
            if screen.list:
                return time.perf_counter() - start, steps.longest, screen
            if screen.cacheDialog.Shown and screen.cacheDialog["imgname"].getText() == "Error":
                raise RuntimeError(screen.cacheDialog["message"].getText())
            host.loop.wait_for_post(tick)
            steps.mark()


def watch_steps(host, done, tick=0.001):
    """Runs the main loop until done() and returns its longest step."""
    with LoopSteps() as steps:
        while not done():
            host.loop.run_instant()
            host.loop.wait_for_post(tick)
            steps.mark()
        return steps.longest


def steps_of(action):
    """Runs `action` (a key, an answer: the host runs the calls it posts) and gives the main loop's
    longest step meanwhile, its own handling the first (the stand-in runs every call that is due
    in one go, where each is a turn of the box's loop)."""
    with LoopSteps() as steps:
        action()
        steps.mark()
        return steps.longest


def pressed(host, key):
    return steps_of(lambda: host.press(key))


def releasing():
    """Whether a closed viewer's rows are still being let go."""
    return any(t.name == "releaseText" for t in threading.enumerate())


class BusyCores:
    """One busy process per core (`sh -c 'while :; do :; done'`) while in the `with`, ended on
    leaving it."""

    def __enter__(self):
        self.busy = []
        try:
            for _ in os.sched_getaffinity(0):
                self.busy.append(subprocess.Popen(["sh", "-c", "while :; do :; done"]))
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        for busy in self.busy:
            busy.kill()
        for busy in self.busy:
            busy.wait()


BESIDE_BUSY = " beside busy cores"


def main_loop_steps(host, cls, path, name, saved=None, where=""):
    """The main loop's longest step in each of three opens of `path` (ticking every ms), and,
    with `saved` (the file's name in the row), while an edit of the third is saved and the viewer
    closes, until the rows it held are let go; states the longest of the opens. `where` ends the
    rows' names (the condition they were taken in)."""
    from Screens.VirtualKeyBoard import VirtualKeyBoard
    steps = []
    for n in range(3):
        _, longest, screen = open_and_watch(host, cls, path, tick=0.001)
        steps.append(longest)
        if saved and n == 2:
            host.press("GREEN")
            host.answer("an edited first line", VirtualKeyBoard)
            # held no longer here: the screen goes when the host lets it go, as on the box
            screen = weakref.ref(screen)
            longest = max(pressed(host, "EXIT"), pressed(host, "OK"),
                          watch_steps(host, lambda: screen() not in host.stack() and not releasing()))
            benchlib.figure("main loop's longest step while an edit of %s is saved%s" % (saved, where),
                            longest * 1e3, 50, "ms")
        else:
            screen.close()
        host.run_pending()
    benchlib.figure("main loop's longest step while " + name + where, max(steps) * 1e3, 50, "ms",
                    detail="in three opens: %s ms" % ", ".join("%.1f" % (s * 1e3) for s in steps))


def one_line_steps(host, cls, path, name, where=""):
    """The main loop's longest step in each of three opens of a file of one line, and, after the
    third, from the key that inserts a line after it (the line gains its end) until the viewer,
    its edit saved, has closed and the rows it held are let go; states both, `where` ending their
    names."""
    from Screens.VirtualKeyBoard import VirtualKeyBoard
    steps = []
    for n in range(3):
        _, longest, screen = open_and_watch(host, cls, path, tick=0.001)
        steps.append(longest)
        if n < 2:
            screen.close()
            host.run_pending()
            watch_steps(host, lambda: not releasing())
    screen = weakref.ref(screen)
    edited = []

    edited.append(pressed(host, "BLUE"))
    edited.append(steps_of(lambda: host.answer("a line after it", VirtualKeyBoard)))
    edited.append(watch_steps(host, lambda: host.top() is screen() and not screen().cacheDialog.Shown))
    edited.append(pressed(host, "EXIT"))
    edited.append(pressed(host, "OK"))
    edited.append(watch_steps(host, lambda: screen() not in host.stack() and not releasing()))
    benchlib.figure("main loop's longest step while one %s line opens%s" % (name, where), max(steps) * 1e3, 50,
                    "ms", detail="in three opens: %s ms" % ", ".join("%.1f" % (s * 1e3) for s in steps))
    benchlib.figure("main loop's longest step while that %s line is edited and saved%s" % (name, where),
                    max(edited) * 1e3, 50, "ms",
                    detail="its steps: %s ms" % ", ".join("%.1f" % (s * 1e3) for s in edited))


def open_text(host, cls, path):
    def run():
        seconds, _, screen = open_and_watch(host, cls, path)
        screen.close()
        host.run_pending()
        return seconds
    return run


def python_reader(path, encoding):
    def run():
        start = time.perf_counter()
        python_lines(path, encoding)
        return time.perf_counter() - start
    return run


def text_viewer(host, path, encoding, rounds=5):
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVPreviewTextFile
    _, _, screen = open_and_watch(host, KIVPreviewTextFile, path)
    assert screen.list == python_lines(path, encoding), path
    screen.close()
    host.run_pending()
    return benchlib.rounds_of(open_text(host, KIVPreviewTextFile, path), python_reader(path, encoding), rounds)


def main():
    benchlib.use_image()
    work = tempfile.mkdtemp(prefix="kiv-bench-viewers-")
    root = os.path.join(work, "root")
    os.makedirs(root)
    os.environ["KIV_ROOT"] = root
    import hostsim
    host = hostsim.start()
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVPreviewImageFile, KIVPreviewTextFile
    try:
        # the processors this bench may run on (taskset confines it, as a receiver has 2 or 4)
        # and the machine's; the busy rows start one busy process for each of the first
        benchlib.report("cores the bench ran on", len(os.sched_getaffinity(0)), "cores",
                        detail="of %d on the machine; load %.1f at the start" % (os.cpu_count(), os.getloadavg()[0]))
        benchlib.group("file viewers, idle")
        path = os.path.join(work, "text")
        # first of all, so that the viewer's first open in the process counts
        write_lines(path, 50 * MIB, log_line(80))
        main_loop_steps(host, KIVPreviewTextFile, path, "a 50 MiB log opens", saved="that log")
        ours, base = text_viewer(host, path, "utf-8", rounds=3)
        benchlib.ratio_rounds("text viewer: a 50 MiB log, from OK to rows", ours, base, 2, "Python's reader")

        for name, make, encoding, goal in [
                ("20 MiB of ASCII lines", lambda i: "line %07d of a log\n" % i, "utf-8", 2),
                ("20 MiB of 80-byte log lines", log_line(80), "utf-8", 2),
                ("20 MiB of 160-byte log lines", log_line(160), "utf-8", 2),
                ("20 MiB of non-ASCII UTF-8", lambda i: "\u010cevap\u010di %07d, \u0161um \u20ac\n" % i, "utf-8", 3),
                ("20 MiB of Windows-1250 subtitles", subtitle_cue, "cp1250", 2)]:
            write_lines(path, 20 * MIB, make, encoding)
            ours, base = text_viewer(host, path, encoding)
            benchlib.ratio_rounds("text viewer: " + name, ours, base, goal, "Python's reader")
            if encoding == "cp1250":
                out = subprocess.run([DETECT_BENCH, path], capture_output=True, text=True, check=True).stdout
                times = {line.split()[0]: line.split()[1:] for line in out.splitlines() if line}
                per_mib = float(times["detect"][0]) / (os.path.getsize(path) / MIB)
                detector_per_mib = float(times["detector"][0]) / (int(times["detector"][1]) / MIB)
                benchlib.ratio("detection alone, per MiB of that file", per_mib, detector_per_mib, 0.02,
                               "libuchardet per MiB of it")

        for name in ONE_LINE_TEXTS:
            one_line_file(path, name)
            with open(path, "rb") as f:
                line = f.read()
            one_line_steps(host, KIVPreviewTextFile, path, name)
            with open(path, "rb") as f:                # the line, its new end and the new line
                assert f.read() == line + b"\na line after it\n", name
            del line

        cut_off_download(path, 40 * MIB)
        ours, base = text_viewer(host, path, "cp1250", rounds=3)
        benchlib.ratio_rounds("text viewer: a cut-off download of 40 MiB, long lines", ours, base, 2, "Python's reader")
        main_loop_steps(host, KIVPreviewTextFile, path, "that download opens", saved="that download")

        benchlib.group("file viewers beside one busy process per core: the main loop's steps")
        write_lines(path, 50 * MIB, log_line(80))
        with BusyCores():
            main_loop_steps(host, KIVPreviewTextFile, path, "a 50 MiB log opens", saved="that log",
                            where=BESIDE_BUSY)
        for name in ONE_LINE_TEXTS:
            one_line_file(path, name)
            with BusyCores():
                one_line_steps(host, KIVPreviewTextFile, path, name, where=BESIDE_BUSY)
        cut_off_download(path, 40 * MIB)
        with BusyCores():
            main_loop_steps(host, KIVPreviewTextFile, path, "the 40 MiB download opens", saved="that download",
                            where=BESIDE_BUSY)
        os.remove(path)

        folder = os.path.join(work, "pictures")
        os.makedirs(folder)
        for i in range(ENTRIES):
            open(os.path.join(folder, "photo%05d.%s" % (i, ("jpg", "png", "txt", "mkv")[i % 4])), "wb").close()
        screen = host.open(KIVPreviewImageFile, os.path.join(folder, "none.jpg"))

        def python_pictures():
            return [folder + "/" + n for n in os.listdir(folder) if n.lower().endswith(PICTURE_ENDINGS)]
        assert sorted(screen.getAllimages(folder)) == sorted(python_pictures())
        ours, base = benchlib.compare(lambda: screen.getAllimages(folder), python_pictures, repeat=5)
        benchlib.ratio("image viewer: pictures of 20 000 entries", ours, base, 2, "Python's listing")
        screen.close()
        host.run_pending()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
