"""What the similar-titles module reads when it is imported: the TMDb key, the version and
the API's root. Each case imports it in a fresh interpreter, so nothing here imports it at the
top."""
import os

import pytest

from fresh import run_fresh

PLUGIN = "/usr/lib/enigma2/python/Plugins/Extensions/IMDbKIV/"


def fresh_reads_at_import():
    import hostsim
    root = os.environ["KIV_ROOT"]
    os.makedirs(root + PLUGIN, exist_ok=True)
    with open(root + PLUGIN + "cfg.cfg", "w") as f:
        f.write("imdb=x\ntmdb = old\ntmdbKey =  k3y = ignored\nTMDB=upper\n")
    with open(root + PLUGIN + "version", "wb") as f:
        f.write(b"3.1 beta \r\nsecond line\n")
    hostsim.start().reset()
    from Plugins.Extensions.IMDbKIV import filmextra
    assert filmextra.apiTMDB == "k3y"
    assert filmextra.version == "3.1 beta \n"
    assert filmextra.TMDB_URL_BASE == "http://127.0.0.1:9/3/"


def fresh_without_files():
    import hostsim
    host = hostsim.start()
    host.reset()
    from loopback import Loopback, Reply
    from Plugins.Extensions.IMDbKIV import filmextra
    assert (filmextra.apiTMDB, filmextra.version) == ("", "")
    assert filmextra.TMDB_URL_BASE == "https://api.themoviedb.org/3/"
    with Loopback() as server:
        server.route("/3/movie/7/similar", Reply(status=401, reason="Unauthorized"))
        filmextra.TMDB_URL_BASE = server.url + "/3/"
        screen = host.open(filmextra.KIVimdbFilmextra, 7)
        host.advance(50)
        host.join_threads("TMDB-similar")
        assert server.requests[0].raw_query == "api_key="
        assert screen.mList == []


def fresh_unreadable_key_file():
    import hostsim
    os.makedirs(os.environ["KIV_ROOT"] + PLUGIN + "cfg.cfg")     # a folder: exists, cannot be read
    hostsim.start().reset()
    with pytest.raises(OSError):
        import Plugins.Extensions.IMDbKIV.filmextra  # noqa: F401


@pytest.mark.parametrize("case,env", [
    (fresh_reads_at_import, {"KIV_TMDB_API": "http://127.0.0.1:9//"}),
    (fresh_without_files, {}),
    (fresh_unreadable_key_file, {}),
])
def test_import_time_reads(case, env):
    run_fresh(case, dict(env, KIV_TMDB_API=env.get("KIV_TMDB_API", "")))
