"""./kiv tsan's judge of the sanitizer's logs: a report with a frame in one of our modules or
sources fails the run, one that names only the runtime, the interpreter or the C library does not."""
import os
import subprocess
import sys

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
JUDGE = os.path.join(REPO, "tools", "tsan_reports.py")

RUNTIME = [
    "    #0 pthread_create ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:1001 (libtsan.so.2+0x5e5ab)",
    "    #1 <null> <null> (python3.11+0x1c4a3e)",
    "    #2 setenv (libc.so.6+0x3c1f2)",
]


def log(*frames, kind="data race"):
    return "\n".join(["==================", "WARNING: ThreadSanitizer: %s (pid=4242)" % kind,
                      "  Write of size 8 at 0x7b0400000010 by thread T3:", *frames,
                      "", "SUMMARY: ThreadSanitizer: %s (python3.11+0x1c4a3e)" % kind, "==================", ""])


@pytest.mark.parametrize("frame,ours", [
    # a stripped module, as the image holds them: its base name alone
    ("    #3 <null> <null> (main.so+0x124392)", True),
    # a module by its path in the tree
    ("    #3 <null> <null> ({tree}/usr/lib/enigma2/python/Plugins/FM/main.so+0x124392)", True),
    # a line of our sources, as a build tree elsewhere named it, in a module the judge does not know
    ("    #3 kiv::host::log(std::string const&) /elsewhere/build-tsan/src/pyhost/../../../src/pyhost/"
     "boundary.cpp:23:5 (libkiv.so+0x9a0)", True),
    # the runtime's, the interpreter's and the C library's frames alone
    (None, False),
])
def test_a_report_with_a_frame_of_ours_fails_the_run(tmp_path, frame, ours):
    tree, checkout, logs = tmp_path / "image", tmp_path / "checkout", tmp_path / "logs"
    for made in (tree / "usr/lib/enigma2/python/Plugins/FM/main.so", checkout / "src/pyhost/boundary.cpp"):
        made.parent.mkdir(parents=True)
        made.write_bytes(b"")
    logs.mkdir()
    frames = RUNTIME + ([frame.format(tree=tree)] if frame else [])
    (logs / "tsan.4242").write_text(log(*frames) + log(*RUNTIME, kind="thread leak"))
    r = subprocess.run([sys.executable, JUDGE, str(logs), str(checkout), str(tree)], capture_output=True, text=True)
    assert (r.returncode, r.stderr) == (1 if ours else 0, "")
    counts = (1, 1) if ours else (0, 2)
    assert r.stdout.endswith("ThreadSanitizer: %d report(s) naming our code, %d naming only the interpreter or the "
                             "C library\n" % counts)
    # a report of ours is printed whole, the others by their summary
    shown = frame.format(tree=tree) if ours else "not ours: SUMMARY: ThreadSanitizer: data race"
    assert shown in r.stdout
