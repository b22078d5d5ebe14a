#!/usr/bin/python3
"""Benchmarks of the file viewers, each against Python doing the same work in the same process:

- opening a 20 MiB file of short ASCII lines in the text viewer (constructor to rows in the
  widget) against reading it into a list of lines with Python's universal-newline reader
  (goal <= 2x);
- the same for a 20 MiB non-ASCII UTF-8 file, whose character set the viewer has the detector
  judge, against the same reader told the encoding (goal <= 3x);
- the image viewer's pictures of a folder of 20 000 entries against listing the folder and
  testing each name's ending in Python (goal <= 2x).
"""
import os
import shutil
import sys
import tempfile

import benchlib

MIB = 1024 * 1024
ENTRIES = 20000
PICTURE_ENDINGS = (".jpg", ".png", "jpeg", "bmp", "gif")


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


def text_viewer(host, work, name, line):
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVPreviewTextFile
    path = os.path.join(work, name)
    write_lines(path, 20 * MIB, line)
    rows = open_text(host, KIVPreviewTextFile, path)()
    assert rows == len(python_lines(path)), rows
    ours, base = benchlib.compare(open_text(host, KIVPreviewTextFile, path), lambda: python_lines(path), rounds=5)
    os.remove(path)
    return ours, base


def main():
    benchlib.use_image()
    work = tempfile.mkdtemp(prefix="kiv-bench-viewers-")
    root = os.path.join(work, "root")
    os.makedirs(root)
    os.environ["KIV_ROOT"] = root
    import hostsim
    host = hostsim.start()
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVPreviewImageFile
    try:
        benchlib.group("file viewers")
        ours, base = text_viewer(host, work, "ascii.txt", "line %07d of a log\n")
        benchlib.ratio("text viewer: 20 MiB of ASCII lines", ours, base, 2, "Python's reader")
        ours, base = text_viewer(host, work, "utf8.txt", "\u010cevap\u010di %07d, \u0161um \u20ac\n")
        benchlib.ratio("text viewer: 20 MiB of non-ASCII UTF-8", ours, base, 3, "Python's reader")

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
