"""The interactive simulator: keyboard decoding and what it draws."""
import os
import subprocess
import sys

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(REPO, "sim"))
import run  # noqa: E402


@pytest.mark.parametrize("data,keys", [
    ("\x1b[A\x1b[B\x1b[C\x1b[D", ["UP", "DOWN", "RIGHT", "LEFT"]),
    ("\x1bOP\x1bOQ\x1b[13~\x1b[14~", ["RED", "GREEN", "YELLOW", "BLUE"]),
    ("\x1b[5~\x1b[6~", ["PAGE+", "PAGE-"]),
    ("\r\x1b\x7f", ["OK", "EXIT", "EXIT"]),
    ("mi09q", ["MENU", "INFO", "0", "9", "QUIT"]),
    ("\x1b[99~x", []),
])
def test_keyboard_to_remote_keys(data, keys):
    assert run.split_keys(data) == keys


def snapshot(tmp_path, demo, ms=0):
    return subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(tmp_path),
                           "--demo", demo, "--snapshot", str(ms)],
                          capture_output=True, text=True, timeout=60, cwd=REPO)


def test_snapshot_shows_the_screens(tmp_path):
    r = snapshot(tmp_path, "messagebox")
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    # the covered root screen is hidden, as on the host
    assert lines[:5] == ["== MessageBox - Stand-in host (top)",
                         "  text: Is the stand-in host running?", "  list:", "    > Yes", "      No"]


def test_file_manager_is_the_default_over_a_sandbox(tmp_path):
    r = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(tmp_path),
                        "--snapshot", "0"], capture_output=True, text=True, timeout=60, cwd=REPO)
    assert r.returncode == 0, r.stderr
    assert "== KIVmain - FileManagerKIV (top)" in r.stdout
    # nothing of this machine is reachable from the sandbox but the media analysis program
    for folder, _, names in os.walk(tmp_path):
        for name in names:
            path = os.path.join(folder, name)
            if path == str(tmp_path / "usr" / "bin" / "mediainfo"):
                assert os.path.realpath(path) == "/usr/bin/mediainfo"
                continue
            assert not os.path.islink(path)
    assert os.path.isdir(tmp_path / "media" / "hdd")


def test_clock_demo_opens_the_time_input(tmp_path):
    r = snapshot(tmp_path, "clock")
    assert r.returncode == 0, r.stderr
    assert "== JBClockentry - Time input (top)" in r.stdout
