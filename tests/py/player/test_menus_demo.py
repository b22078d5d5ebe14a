"""./kiv run --demo player --tmdb-sample: the movie lookup answered from 127.0.0.1, so the
information overlay shows the sample's poster, title and description; without the sample the
lookup still reaches nothing beyond 127.0.0.1, and the overlay says "No info"."""
import os
import sys
import threading

from screen_support import film, film_source, workers_done  # noqa: F401

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def start_demo(host, film, monkeypatch, sample):
    monkeypatch.syspath_prepend(os.path.join(REPO, "sim"))
    from scenarios import player as scenario
    for name in ("KIV_TMDB_API", "KIV_TMDB_IMAGE", "KIV_IMDB", "KIV_GEOIP", "KIV_TMDB_KEY"):
        monkeypatch.setenv(name, "")          # the scenario sets them; they go back after the test
    monkeypatch.setenv("KIV_DEMO_FILE", film)
    if sample:
        monkeypatch.setenv("KIV_DEMO_TMDB_SAMPLE", "1")
    else:
        monkeypatch.delenv("KIV_DEMO_TMDB_SAMPLE", raising=False)
    os.makedirs(host.root.map("/tmp"), exist_ok=True)
    scenario.serve_web()                      # as the simulator starts them for every scenario
    scenario.demo_player(host)
    p = host.top()
    host.advance(1400)
    # The sample's servers answer on the host's clock: it runs on only while a request waits for
    # its answer's time, so a loaded machine does not play the film to its end meanwhile.
    from scenarios import web

    def looked_up():
        return not any(t.name == "TMDB-info" for t in threading.enumerate())
    while not looked_up():
        host.run_until(lambda: looked_up() or web.waiting())
        if web.waiting():
            host.advance(100)
    host.press("INFO")
    return scenario, p


def test_the_sample_lookup_fills_the_information_overlay(host, kp, film, monkeypatch):
    scenario, p = start_demo(host, film, monkeypatch, sample=True)
    try:
        o = p.dialogSpoilerInfos
        assert o.Shown and o["name"].getText() == "Demo Film"
        assert o["msg"].getText().startswith("A test card learns to sing")
        with open(p.cover, "rb") as f:
            assert f.read(3) == b"\xff\xd8\xff"
        assert host.events("pixmap.load")[-1].path == p.cover
    finally:
        scenario.serve_tmdb_sample.keep.stop()


def test_without_the_sample_the_overlay_says_no_info(host, kp, film, monkeypatch, capsys):
    scenario, p = start_demo(host, film, monkeypatch, sample=False)
    try:
        o = p.dialogSpoilerInfos
        assert o.Shown and o["msg"].getText() == "No info"
        server = scenario.serve_tmdb_sample.keep
        assert server.url.startswith("http://127.0.0.1:") and "api_key" not in str(server.requests)
        assert "KIVplayer - KIVplayer.downloadTMDBinfo - TMDb lookup: no TMDb key set" in capsys.readouterr().out
    finally:
        scenario.serve_tmdb_sample.keep.stop()


def test_without_the_sample_a_tmdb_key_of_the_sandbox_finds_no_film(host, kp, film, monkeypatch):
    host.root.write("/usr/lib/enigma2/python/Plugins/Extensions/IMDbKIV/cfg.cfg", "tmdb = a-key\n")
    scenario, p = start_demo(host, film, monkeypatch, sample=False)
    try:
        assert p.dialogSpoilerInfos["msg"].getText() == "No info"
        assert scenario.serve_tmdb_sample.keep.requests_to("/3/search/multi")   # asked, and it knew none
    finally:
        scenario.serve_tmdb_sample.keep.stop()
