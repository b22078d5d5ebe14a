"""The text viewer's character set: a large file is judged by a bounded sample, yet every file reads
as whole-file detection reads it."""
import io
import os
import sys

import chardet
import pytest

from Plugins.SystemPlugins.FileManagerKIV import main

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PATH = "/media/hdd/notes.txt"
BOUND = 256 * 1024         # what the viewer hands the detector of a large file at most


def sandbox_texts():
    sys.path.insert(0, os.path.join(REPO, "sim"))
    try:
        from scenarios.filemanager import SAMPLES, TEXTS
    finally:
        sys.path.remove(os.path.join(REPO, "sim"))
    files = {name: text.encode() for name, text in SAMPLES.items()}
    files.update({name: text.encode(encoding) for name, (encoding, text) in TEXTS.items()})
    return files


# The simulator's samples and the texts the viewer tests read.
FILES = dict(sandbox_texts(), **{
    "utf-8 rows": "\u0161ala\n\u20ac 5\n".encode(),
    "cp1250 rows": "\u010cevap\u010di\n\u0161um\n".encode("cp1250"),
    "ascii with ~ and {": b"plain ascii\r\nlines ~ {\n",
    "HZ": b"HZ text ~{<:Ky2;S{#,~}\n",
    "UTF-16 without a mark": "UTF-16 without a mark\n".encode("utf-16-le"),
    "utf-8 mixed": "caf\u00e9 \u0161um \u20ac\n".encode(),
    "utf-8 marked": b"\xef\xbb\xbfmarked\n",
    "invalid bytes": b"one\ntwo \xff\xfe three\nfour\n",
    "cp1250 saved": "\u010cevap\n\u0161um\n".encode("cp1250"),
})


def whole_file_rows(data):
    """Rows and encoding as detection of the whole file gives them; None where it cannot decode."""
    encoding = chardet.detect(data)["encoding"]
    try:
        text = data.decode(encoding or "utf-8")
    except (UnicodeDecodeError, LookupError):
        return encoding, None
    return encoding, io.StringIO(text, newline=None).readlines()


@pytest.mark.parametrize("name", sorted(FILES))
def test_every_sample_reads_as_whole_file_detection_reads_it(host, name):
    small = FILES[name]
    large = small * (BOUND // len(small) + 2)    # past the bound: sampled
    for data in (small, large):
        encoding, rows = whole_file_rows(data)
        screen = host.open(main.KIVPreviewTextFile, host.root.write(PATH, data))
        if rows is None:
            assert screen.list == [] and screen.cacheDialog.Shown
        else:
            assert (screen._encoding, screen.list == rows) == (encoding, True), (name, len(data))
        screen.close()
        host.run_pending()


class CountingDetector:
    """The real detector, counting what the viewer hands it."""
    fed = 0
    whole = []

    class UniversalDetector(chardet.UniversalDetector):
        def feed(self, data):
            CountingDetector.fed += len(data)
            super().feed(data)

    @staticmethod
    def detect(data):
        CountingDetector.whole.append(len(data))
        return chardet.detect(data)


@pytest.fixture
def counting(monkeypatch):
    CountingDetector.fed = 0
    CountingDetector.whole = []
    monkeypatch.setattr(main, "chardet", CountingDetector)
    return CountingDetector


def lines(count, text):
    return "".join("%06d %s\n" % (i, text) for i in range(count))


def test_a_large_file_is_judged_by_a_bounded_sample(host, counting):
    # the telling bytes sit past the first half: the sample starts at their line
    data = (lines(40000, "plain log line") + lines(40000, "\u010cevap\u010di \u0161um \u20ac")).encode()
    screen = host.open(main.KIVPreviewTextFile, host.root.write(PATH, data))
    assert screen._encoding == "utf-8" and len(screen.list) == 80000
    assert screen.list[-1] == "039999 \u010cevap\u010di \u0161um \u20ac\n"
    assert 0 < counting.fed <= 8192 and counting.whole == []


def test_a_large_file_with_few_telling_lines_reads_as_whole_file_detection_reads_it(host, counting):
    # a log with a name now and then: the sample goes where the telling bytes are
    data = "".join(("%06d caf\u00e9\n" % i) if i % 6000 == 3000 else ("%06d plain log line\n" % i)
                   for i in range(60000)).encode()
    encoding, rows = whole_file_rows(data)
    screen = host.open(main.KIVPreviewTextFile, host.root.write(PATH, data))
    assert (screen._encoding, screen.list == rows) == (encoding, True) and encoding == "utf-8"
    assert counting.fed <= BOUND and counting.whole == []


def test_a_sample_that_misjudges_leaves_the_answer_to_the_whole_file(host, counting):
    # UTF-8 everywhere the sample looks; one Latin-1 line at the very end
    data = lines(15000, "\u0161um \u017eir \u20ac").encode() + "caf\u00e9\n".encode("latin-1")
    encoding, rows = whole_file_rows(data)
    assert encoding != "utf-8" and rows
    screen = host.open(main.KIVPreviewTextFile, host.root.write(PATH, data))
    assert counting.fed <= BOUND and counting.whole == [len(data)]
    assert screen._encoding == encoding and screen.list == rows
