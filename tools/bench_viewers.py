#!/usr/bin/python3
"""Benchmarks of the file viewers (./kiv bench, after a build), each against what Python or the
shell take for the same work, from one run (the best of a few rounds):

- opening a 20 MiB file of short ASCII lines in the text viewer (constructor to rows in the
  widget) against reading it into a list of lines with Python's universal-newline reader;
- the same for a non-ASCII UTF-8 file, with the character-set detector's share on its own line
  (that time is the library's);
- the image viewer's listing of a folder of 20 000 entries against `ls -f` of that folder.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "build", "image", "usr", "lib", "enigma2", "python"))

ROUNDS = 5
MIB = 1024 * 1024


def best(fn, rounds=ROUNDS):
    times = []
    for _ in range(rounds):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def verdict(ratio, target):
    return "ok" if ratio <= target else "OVER TARGET"


def write_lines(path, size, line):
    with open(path, "w", encoding="utf-8") as f:
        written = i = 0
        while written < size:
            text = line % i
            f.write(text)
            written += len(text.encode())
            i += 1


def python_lines(path):
    with open(path, encoding="utf-8") as f:   # universal newlines
        return f.readlines()


def open_text(host, cls, path):
    def run():
        screen = host.open(cls, path)
        rows = len(screen.list)
        screen.close()
        host.run_pending()
        return rows
    return run


def main():
    work = tempfile.mkdtemp(prefix="kiv-bench-viewers-")
    root = os.path.join(work, "root")
    os.makedirs(root)
    os.environ["KIV_ROOT"] = root
    import hostsim
    host = hostsim.start()
    import chardet
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVPreviewImageFile, KIVPreviewTextFile
    try:
        print("== file viewers")
        ascii_file = os.path.join(work, "ascii.txt")
        write_lines(ascii_file, 20 * MIB, "line %07d of a log\n")
        rows = len(python_lines(ascii_file))
        base = best(lambda: python_lines(ascii_file))
        ours = best(open_text(host, KIVPreviewTextFile, ascii_file))
        ratio = ours / base
        print("text viewer, 20 MiB of ASCII lines (%d rows): %.3f s, Python's reader %.3f s: "
              "ratio %.2f (target <= 2) %s" % (rows, ours, base, ratio, verdict(ratio, 2)))

        utf8_file = os.path.join(work, "utf8.txt")
        write_lines(utf8_file, 2 * MIB, "\u010cevap\u010di %07d, \u0161um \u20ac\n")
        with open(utf8_file, "rb") as f:
            data = f.read()
        base = best(lambda: python_lines(utf8_file), 3)
        ours = best(open_text(host, KIVPreviewTextFile, utf8_file), 1)
        detector = best(lambda: chardet.detect(data), 1)
        print("text viewer, 2 MiB of non-ASCII UTF-8: %.3f s, Python's reader %.3f s" % (ours, base))
        print("  of which the character-set detector (the library's): %.3f s, %.0f%%"
              % (detector, 100.0 * detector / ours))

        folder = os.path.join(work, "pictures")
        os.makedirs(folder)
        for i in range(20000):
            name = "photo%05d.%s" % (i, ("jpg", "png", "txt", "mkv")[i % 4])
            open(os.path.join(folder, name), "wb").close()
        screen = host.open(KIVPreviewImageFile, os.path.join(folder, "none.jpg"))
        found = len(screen.getAllimages(folder))
        ls = shutil.which("ls")
        base = best(lambda: subprocess.run([ls, "-f", folder], stdout=subprocess.DEVNULL, check=True))
        ours = best(lambda: screen.getAllimages(folder))
        ratio = ours / base
        print("image viewer, folder of 20000 entries (%d pictures): %.4f s, ls -f %.4f s: "
              "ratio %.2f (target <= 2) %s" % (found, ours, base, ratio, verdict(ratio, 2)))
        screen.close()
        host.run_pending()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
