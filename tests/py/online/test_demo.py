"""`./kiv run --demo similar`: the similar-titles screen over a TMDb on loopback."""
import os
import subprocess
import sys

from waits import RUN_BOUND

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def test_similar_demo_opens_the_screen_with_its_pictures(tmp_path):
    r = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(tmp_path / "root"),
                        "--demo", "similar", "--snapshot", "100"],
                       capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert lines[0] == "== KIVimdbFilmextra - IMDb-KIV (top)"
    assert "  mCover: <cover.jpg>" in lines and "  title: Collecting data" in lines
    # the backdrop fills the window: the frame does not list a window's background
    for box_path in ("tmp/kivimdb/backdrop_slika.jpg", "usr/lib/enigma2/python/Plugins/Extensions/IMDbKIV/cfg.cfg"):
        assert os.path.isfile(tmp_path / "root" / box_path)
