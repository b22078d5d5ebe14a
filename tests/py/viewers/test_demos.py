"""The viewers' starting scenarios of the simulator: a generated sample, or the file given."""
import os
import subprocess
import sys

from waits import RUN_BOUND

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def snapshot(root, demo, *more):
    r = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(root),
                        "--demo", demo, "--snapshot", "0", *more],
                       capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
    assert r.returncode == 0, r.stderr
    return r.stdout


def test_text_and_image_samples(tmp_path):
    out = snapshot(tmp_path / "root", "text")
    assert "== KIVPreviewTextFile - notes.txt (top)" in out and "first line" in out
    out = snapshot(tmp_path / "root", "image")
    assert "== KIVPreviewImageFile" in out and "name: photo1.png" in out and "pic_right: <right_arrow.png>" in out


def test_the_camera_photo_of_the_samples_shows(tmp_path):
    root = tmp_path / "root"
    snapshot(root, "image")                    # makes the sample pictures
    photo = root / "media" / "usb" / "Photos" / "DSC_0001.JPG"
    out = snapshot(root, "image", "--file", str(photo))
    assert "name: DSC_0001.JPG" in out and "mBackdrop: <DSC_0001.JPG>" in out


def test_a_file_given_on_the_command_line(tmp_path):
    mine = tmp_path / "mine.txt"
    mine.write_text("my own line\n")
    out = snapshot(tmp_path / "root", "text", "--file", str(mine))
    assert "== KIVPreviewTextFile - mine.txt (top)" in out and "> my own line" in out


def test_media_information_shows_the_real_programs_report(tmp_path):
    film = tmp_path / "clip.mkv"
    film.write_bytes(b"")
    out = snapshot(tmp_path / "root", "mediainfo", "--file", str(film))   # the snapshot waits for it
    assert "== KIVMediaInfo" in out and "Complete name" in out and "Please be patient..." not in out
    assert os.path.realpath(tmp_path / "root" / "usr" / "bin" / "mediainfo") == "/usr/bin/mediainfo"
