"""./kiv run --demo player --tmdb-sample: the movie lookup answered from 127.0.0.1, so the
information overlay shows the sample's poster, title and description."""
import os
import sys

from screen_support import film, film_source, workers_done  # noqa: F401

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def test_the_sample_lookup_fills_the_information_overlay(host, kp, film, monkeypatch):
    monkeypatch.syspath_prepend(os.path.join(REPO, "sim"))
    from scenarios import player as scenario
    for name in ("KIV_TMDB_API", "KIV_TMDB_IMAGE", "KIV_IMDB", "KIV_GEOIP", "KIV_TMDB_KEY"):
        monkeypatch.setenv(name, "")          # the scenario sets them; they go back after the test
    monkeypatch.setenv("KIV_DEMO_FILE", film)
    monkeypatch.setenv("KIV_DEMO_TMDB_SAMPLE", "1")
    os.makedirs(os.path.join(os.environ["KIV_ROOT"], "tmp"), exist_ok=True)
    try:
        scenario.demo_player(host)
        p = host.top()
        host.advance(1400)
        host.join_threads("TMDB-info")
        host.press("INFO")
        o = p.dialogSpoilerInfos
        assert o.Shown and o["name"].getText() == "Demo Film"
        assert o["msg"].getText().startswith("A test card learns to sing")
        with open(p.cover, "rb") as f:
            assert f.read(3) == b"\xff\xd8\xff"
        assert host.events("pixmap.load")[-1].path == p.cover
    finally:
        scenario.serve_tmdb_sample.keep.stop()
