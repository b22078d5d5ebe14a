"""./kiv run --demo player: the player screen over a film given to the simulator."""
import os
import subprocess
import sys

from media import make_film
from waits import RUN_BOUND

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def test_the_player_demo_plays_the_film_it_is_given(tmp_path):
    film = make_film(tmp_path / "The.Film.2019.mkv", tmp_path / "in.srt")
    r = subprocess.run([sys.executable, os.path.join(REPO, "sim", "run.py"), "--root", str(tmp_path / "root"),
                        "--demo", "player", "--snapshot", "1500", film],
                       capture_output=True, text=True, timeout=RUN_BOUND, cwd=REPO)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    lines = lines[lines.index("== KIVplayer - The Film (2019) (top)"):]     # after the modules' log lines
    assert "  msg: Play" in lines and "  title: The Film (2019)" in lines and "  title2: %s" % tmp_path in lines
