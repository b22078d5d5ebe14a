"""The interactive simulator: keyboard decoding and what it draws."""
import os
import re
import subprocess
import sys

import pytest

from waits import RUN_BOUND

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(REPO, "sim"))
import run  # noqa: E402


@pytest.mark.parametrize("data,keys", [
    ("\x1b[A\x1b[B\x1b[C\x1b[D", ["UP", "DOWN", "RIGHT", "LEFT"]),
    ("\x1bOP\x1bOQ\x1b[13~\x1b[14~", ["RED", "GREEN", "YELLOW", "BLUE"]),
    ("\x1b[5~\x1b[6~", ["PAGE+", "PAGE-"]),
    ("\r\x1b\x7f", ["OK", "EXIT", "EXIT"]),
    ("mi09q", ["MENU", "INFO", "0", "9", "QUIT"]),
    ("[]{}", ["REW", "FF", ("HOLD", "REW"), ("HOLD", "FF")]),                   # pressed, then held
    ("\x1b[99~x", []),
])
def test_keyboard_to_remote_keys(data, keys):
    assert run.split_keys(data) == keys


@pytest.mark.parametrize("data,keys", [
    ("mq p", [("ASCII", "m"), ("ASCII", "q"), ("ASCII", " "), ("ASCII", "p")]),   # letters type
    ("{", [("ASCII", "{")]),
    ("\x7f\x08\r\x1b", ["BACKSPACE", "BACKSPACE", "OK", "EXIT"]),
    ("\x1b[A\x1bOQ\x1b[5~", ["UP", "GREEN", "PAGE+"]),                            # the rest stays
    ("\u010d\t", [("ASCII", "\u010d")]),
])
def test_a_keyboard_screen_takes_characters(data, keys):
    assert run.split_keys(data, typing=True) == keys


def test_kiv_help_names_every_option_of_the_simulator():
    shown = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--help"],
                           capture_output=True, text=True, check=True, timeout=60).stdout
    options = set(re.findall(r"(--[a-z][a-z-]*)", shown)) - {"--help"}
    usage = subprocess.run([os.path.join(REPO, "kiv"), "help"], capture_output=True, text=True, check=True,
                           timeout=60).stdout
    assert options and {o for o in options if not re.search(re.escape(o) + r"\b", usage)} == set()


def snapshot(tmp_path, demo, ms=0):
    return subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(tmp_path),
                           "--demo", demo, "--snapshot", str(ms)],
                          capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)


def test_snapshot_shows_the_screens(tmp_path):
    r = snapshot(tmp_path, "messagebox")
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    # the covered root screen is hidden, as on the host
    assert lines[:5] == ["== MessageBox - Stand-in host (top)",
                         "  text: Is the stand-in host running?", "  list:", "    > Yes", "      No"]


def test_file_manager_is_the_default_over_a_sandbox(tmp_path):
    root = tmp_path / "root"
    r = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(root),
                        "--snapshot", "0"], capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
    assert r.returncode == 0, r.stderr
    assert "== KIVmain - FileManagerKIV (top)" in r.stdout
    # nothing of this machine is reachable from the sandbox but the media analysis program
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if path == str(root / "usr" / "bin" / "mediainfo"):
                assert os.path.realpath(path) == "/usr/bin/mediainfo"
                continue
            assert not os.path.islink(path)
    assert os.path.isdir(root / "media" / "hdd")


def test_clock_demo_opens_the_time_input(tmp_path):
    r = snapshot(tmp_path, "clock")
    assert r.returncode == 0, r.stderr
    assert "== JBClockentry - Time input (top)" in r.stdout


@pytest.fixture(scope="module")
def shared_root(tmp_path_factory):
    return tmp_path_factory.mktemp("scenarios") / "root"


SCENARIOS = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--list"],
                           capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO).stdout.split()


@pytest.mark.parametrize("demo", SCENARIOS)
def test_every_scenario_fits_80_by_24_with_its_keys(shared_root, demo):
    r = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(shared_root),
                        "--demo", demo, "--snapshot", "0", "--size", "80x24"],
                       capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
    assert r.returncode == 0, r.stderr
    frame = r.stdout.splitlines()[-24:]            # modules may print before the frame
    assert len(frame) == 24 and all(run.width_of(x) <= 80 for x in frame), "\n".join(frame)
    assert "(top)" in frame[0] and any(x.startswith("keys: ") for x in frame)
    assert frame[-1].endswith("q quit")
    # the modules' warning about the interpreter, said once for all of them
    assert "RuntimeWarning" not in r.stderr and r.stderr.count("only warns") <= 1, r.stderr


def test_a_picture_from_the_command_line(tmp_path):
    picture = tmp_path / "pictures" / "box.png"
    r = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(tmp_path / "root"),
                        "--demo", "clock", "--snapshot", str(picture), "--after", "500"],
                       capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines()[-1] == str(picture)       # no "note:" lines: nothing is cut
    from PIL import Image
    with Image.open(picture) as im:
        assert im.size == (1920, 1080)


@pytest.mark.parametrize("content,top", [
    # GStreamer cannot tell its type and says nothing: the player waits, as on the receiver
    (bytes(range(256)) * 256, ["== KIVplayer - Broken film (top)"]),
    # Matroska's start, nothing to decode after it: a decoder is missing, which GStreamer reports
    (b"\x1a\x45\xdf\xa3" + bytes(range(256)) * 256,
     ["== MessageBox - Error (top)", "  text: This file cannot be played.",
      "        No decoder available for the streams of this file."]),
], ids=["unknown type", "no decoder"])
def test_a_film_the_back_end_cannot_read_in_the_simulator(tmp_path, content, top):
    film = tmp_path / "Broken film.mkv"
    film.write_bytes(content)
    r = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(tmp_path / "root"),
                        "--demo", "player", "--file", str(film), "--snapshot", "3000"],
                       capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert lines[:len(top)] == top
    assert ("  message: Please wait..." in lines) is (len(top) == 1)
