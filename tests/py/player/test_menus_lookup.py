"""The player's movie lookup against TMDb, IMDb and geolocation servers on 127.0.0.1: what is
asked, what the player then holds, the failures, the poster file, and the key kept out of every
output."""
import json
import os
import threading

import pytest

from hostsim.core import WAIT_BOUND, map_path
from loopback import Loopback, Reply
from screen_support import film, film_source, playing, workers_done  # noqa: F401

KEY = "0123456789abcdef0123456789abcdef"
JPEG = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(200)
FILM = {"movie_results": [{"title": "Kampfclub", "overview": "Ein Film.", "poster_path": "/p.jpg"}], "tv_results": []}
POSTER = "/tmp/temp.jpg"
DEEP = "[" * 100000 + "]" * 100000      # 200 KB: far deeper than any answer is read


@pytest.fixture
def server(monkeypatch, host):
    os.makedirs(map_path("/tmp"), exist_ok=True)     # as on the receiver
    with Loopback() as s:
        for name in ("KIV_TMDB_API", "KIV_TMDB_IMAGE", "KIV_IMDB", "KIV_GEOIP"):
            monkeypatch.setenv(name, s.url)
        monkeypatch.setenv("KIV_TMDB_KEY", KEY)
        yield s


@pytest.fixture
def player(host, kp, film):
    """A playing player whose own lookup is off; the tests run it themselves. Its time-out lets an
    answer come on a machine however loaded; `time_out_soon` shortens it where the answer is held."""
    from Components.config import config
    config.plugins.kivplayer.downloadTMDbInfo.value = False
    p = playing(host, kp, film, "Fight Club (1999)", imdbid="tt0137523")
    p.fileName = "fight.club.1999.mkv"
    p.TMDbLang, p.TMDbTimeout = "de", int(WAIT_BOUND)
    return p


def time_out_soon(player):
    player.TMDbTimeout = 1


def lookup(kp, p, imdb_id="tt0137523", query="Fight Club"):
    kp.KIVplayer.downloadTMDBinfo(p, imdb_id, query)
    return p.localName, p.spoiler, p.cover


def poster_file():
    return map_path(POSTER)


def test_found_by_id(server, kp, player, capfd):
    server.route("/3/find/tt0137523", Reply.json(json.dumps(FILM)))
    server.route("/t/p/w342/p.jpg", Reply(body=JPEG, content_type="image/jpeg"))
    assert lookup(kp, player) == ("Kampfclub", "Ein Film.", poster_file())
    with open(poster_file(), "rb") as f:
        assert f.read() == JPEG
    first = server.requests[0]
    assert first.query == {"api_key": [KEY], "external_source": ["imdb_id"], "language": ["de"]}
    assert [r.path for r in server.requests] == ["/3/find/tt0137523", "/t/p/w342/p.jpg"]
    assert player.TMDBLocale == "de"
    out = capfd.readouterr()
    assert KEY not in out.out + out.err


def test_search_after_imdb(server, kp, player):
    page = '<html>  <script>{"titleId":"tt9","x":\n "titleId":"tt0137523"}</script>'
    server.route("/find", Reply.html(page))
    server.route("/3/find/tt9", Reply.json(json.dumps({"movie_results": [], "tv_results": [
        {"name": "Serie", "overview": "O", "poster_path": None}]})))
    assert lookup(kp, player, "") == ("Serie", "O", "")
    imdb = server.requests[0]
    assert imdb.query == {"s": ["tt"], "exact": ["true"], "ttype": ["ft"], "q": ["Fight Club (1999)"]}
    assert imdb.headers["user-agent"].startswith("Mozilla/5.0 (Windows NT 10.0") and "text/html" in imdb.headers["accept"]
    assert len(server.requests) == 2         # a null poster path asks for no poster


def test_imdb_finds_nothing_so_the_query_is_searched(server, kp, player):
    server.route("/find", Reply(status=404))
    server.route("/3/search/multi", Reply.json('{"results":[{"title":"T","overview":"O","poster_path":""}]}'))
    player.TMDbLang = "original"
    assert lookup(kp, player, "", "Fight  Club Film") == ("T", "O", "")
    search = server.requests[1]
    assert search.raw_query == "api_key=%s&query=Fight++Club+Film&page=1&include_adult=true&language=" % KEY


@pytest.mark.parametrize("reply,locale", [
    (Reply.json('{"country":"RS"}'), "rs"), (Reply.json('{"country":"RS"}', status=403), "en_US"),
    (Reply.json('{"ip":"1.2.3.4"}'), "en_US"), (Reply.held(body=b"{}"), "en_US"),
])
def test_geolocation(server, kp, player, reply, locale):
    server.route("/json", reply)
    server.route("/3/find/tt0137523", Reply.json(json.dumps(FILM)))
    player.TMDbLang = "geolocation"
    lookup(kp, player)
    assert player.TMDBLocale == locale
    assert server.requests_to("/3/find/tt0137523")[0].query["language"] == [locale]


@pytest.mark.parametrize("reply,expected", [
    (Reply.held(), ("Fight Club (1999)", "No info", "")),         # time-out: the failure row
    (Reply(status=404), ("", "", "")),
    (Reply(status=403), ("", "", "")),
    (Reply.json("<html>not json</html>"), ("", "", "")),
    (Reply.json('{"movie_results":[],"tv_results":[]}'), ("fight.club.1999.mkv", "No info", "")),
    # nested far too deeply: counts as not found
    (Reply.json('{"movie_results":[{"title":%s,"overview":"O","poster_path":null}]}' % DEEP),
     ("fight.club.1999.mkv", "No info", "")),
    (Reply.json('{"movie_results":[{"title":"T","overview":%s,"poster_path":null}]}' % DEEP),
     ("fight.club.1999.mkv", "No info", "")),
    (Reply.json('{"movie_results":[{"title":"T","overview":"O","poster_path":%s}]}' % DEEP),
     ("fight.club.1999.mkv", "No info", "")),
])
def test_first_answer(server, kp, player, reply, expected):
    if reply.until is not None:
        time_out_soon(player)
    server.route("/3/find/tt0137523", reply)
    assert lookup(kp, player) == expected


def test_a_deep_answer_on_the_lookups_worker(server, host, kp, player):
    import threading
    server.route("/3/find/tt0137523", Reply.json('{"movie_results":[{"title":%s}]}' % DEEP))
    threading.Thread(target=kp.KIVplayer.downloadTMDBinfo, args=(player, "tt0137523", "Fight Club"),
                     name="TMDB-info", daemon=True).start()
    host.join_threads("TMDB-info")
    host.run_until(lambda: player.spoiler)
    assert (player.localName, player.spoiler, player.cover) == ("fight.club.1999.mkv", "No info", "")


@pytest.mark.parametrize("answer,file_name,shown", [
    (rb'{"movie_results":[{"title":"Am\udc9alie","overview":"Ein \ud800Film.","poster_path":null}]}',
     "fight.club.1999.mkv", ("Am\ufffdlie", "Ein \ufffdFilm.")),
    (b'{"movie_results":[{"title":"Am\xe9lie","overview":"x\xed\xa0\x80","poster_path":null}]}',
     "fight.club.1999.mkv", ("Am\ufffdlie", "x\ufffd\ufffd\ufffd")),
    # nothing found: the file's own name, which need not be UTF-8 either
    (b'{"movie_results":[],"tv_results":[]}', "Am\udce9lie.mkv", ("Am\ufffdlie.mkv", "No info")),
])
def test_what_a_label_cannot_draw_is_replaced(server, kp, player, answer, file_name, shown):
    """The overlay's labels take the texts; the stand-in's refuse what is no UTF-8, as the
    receiver's do."""
    server.route("/3/find/tt0137523", Reply.json(answer))
    player.fileName = file_name
    assert lookup(kp, player) == shown + ("",)
    player.startMovieInfoDialog()
    assert player.dialogSpoilerInfos.Shown


def test_second_request_for_the_description(server, kp, player):
    server.route("/3/find/tt0137523", [
        Reply.json('{"movie_results":[{"title":"T","overview":"","poster_path":null}]}'),
        Reply.json('{"movie_results":[{"overview":"In English."}]}')])
    assert lookup(kp, player) == ("T", "In English.", "")
    assert "language" not in server.requests[1].query and server.requests[1].query["api_key"] == [KEY]


def test_given_description_makes_no_second_request(server, kp, player):
    server.route("/3/find/tt0137523", Reply.json('{"movie_results":[{"title":"T","overview":"","poster_path":null}]}'))
    player.spoiler = "Given"
    assert lookup(kp, player) == ("T", "Given", "")
    assert len(server.requests) == 1


@pytest.mark.parametrize("reply,expected", [
    (Reply.html("<html>Not Found</html>", status=404), ("Kampfclub", "Ein Film.", "")),   # no picture: no poster
    (Reply.html("<html>hello</html>"), ("Kampfclub", "Ein Film.", "")),
    (Reply(body=JPEG + bytes(6 << 20)), ("Kampfclub", "Ein Film.", "")),                   # above 5 MB
    (Reply.held(body=JPEG), ("fight.club.1999.mkv", "No info", "")),                      # a failed transfer
])
def test_poster_answers(server, kp, player, reply, expected):
    if reply.until is not None:
        time_out_soon(player)
    server.route("/3/find/tt0137523", Reply.json(json.dumps(FILM)))
    server.route("/t/p/w342/p.jpg", reply)
    assert lookup(kp, player) == expected
    assert not os.path.exists(poster_file())


def test_a_link_at_the_poster_path_is_replaced_not_followed(server, kp, player, tmp_path):
    victim = tmp_path / "victim"
    victim.write_bytes(b"keep")
    os.makedirs(os.path.dirname(poster_file()), exist_ok=True)
    os.symlink(victim, poster_file())
    server.route("/3/find/tt0137523", Reply.json(json.dumps(FILM)))
    server.route("/t/p/w342/p.jpg", Reply(body=JPEG))
    lookup(kp, player)
    assert victim.read_bytes() == b"keep" and not os.path.islink(poster_file())
    assert [n for n in os.listdir(os.path.dirname(poster_file())) if "temp" in n] == ["temp.jpg"]


def test_without_key_nothing_is_asked(server, kp, player, monkeypatch, capfd):
    monkeypatch.delenv("KIV_TMDB_KEY")
    server.route("/3/find/tt0137523", Reply.json(json.dumps(FILM)))
    assert lookup(kp, player, "") == ("Fight Club (1999)", "No info", "")
    assert server.requests == []


@pytest.mark.parametrize("variable,cfg,key", [
    (None, "imdb=x\ntmdb=%s\n" % KEY, KEY),            # the box: the IMDb plugin's file, as the
    ("", "tmdbkey= %s \n" % KEY, KEY),                 # similar-titles screen reads it
    ("f" * 32, "tmdb=%s\n" % KEY, "f" * 32),             # the variable wins over the file
])
def test_the_key_of_the_imdb_plugins_file(server, kp, player, monkeypatch, variable, cfg, key):
    if variable is None:
        monkeypatch.delenv("KIV_TMDB_KEY")
    else:
        monkeypatch.setenv("KIV_TMDB_KEY", variable)
    path = map_path("/usr/lib/enigma2/python/Plugins/Extensions/IMDbKIV/cfg.cfg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(cfg)
    server.route("/3/find/tt0137523", Reply.json(json.dumps(FILM)))
    server.route("/t/p/w342/p.jpg", Reply(body=JPEG, content_type="image/jpeg"))
    assert lookup(kp, player) == ("Kampfclub", "Ein Film.", poster_file())
    assert server.requests[0].query["api_key"] == [key]


def test_key_in_no_output_on_failures(server, kp, player, capfd):
    time_out_soon(player)
    server.route("/3/find/tt0137523", Reply.held())
    lookup(kp, player)
    server.route("/3/find/tt0137523", Reply.json(json.dumps(FILM)))
    server.route("/t/p/w342/p.jpg", Reply.held())
    player.localName = player.spoiler = ""
    lookup(kp, player)
    out = capfd.readouterr()
    assert "downloadTMDBinfo" in out.out and KEY not in out.out + out.err and "127.0.0.1" not in out.out


def test_the_worker_of_the_player(server, host, kp, film, monkeypatch):
    import Tools.KIVplayer.stuff as stuff
    from Components.config import config
    monkeypatch.setattr(stuff, "internet", True)
    config.plugins.kivplayer.TMDbLang.value = "de"
    server.route("/3/find/tt0137523", Reply.json(json.dumps(FILM)))
    server.route("/t/p/w342/p.jpg", Reply(body=JPEG))
    p = playing(host, kp, film, "Fight Club (1999)", imdbid="tt0137523")
    host.join_threads("TMDB-info")
    assert (p.localName, p.spoiler, p.cover) == ("Kampfclub", "Ein Film.", poster_file())
    assert not host.take_warnings()          # no host call from the worker
    host.press("INFO")
    assert p.dialogSpoilerInfos["name"].getText() == "Kampfclub"


def test_results_for_a_closed_player_are_dropped(server, host, kp, film, monkeypatch, capfd):
    import Tools.KIVplayer.stuff as stuff
    monkeypatch.setattr(stuff, "internet", True)
    closed = threading.Event()
    server.route("/3/find/tt0137523", Reply.json(json.dumps(FILM), until=closed))
    p = playing(host, kp, film, "Fight Club (1999)", imdbid="tt0137523")
    p.close()
    host.run_pending()
    closed.set()
    host.join_threads("TMDB-info")
    assert "Error" not in capfd.readouterr().out


def test_scrape_imdb(server, kp, player):
    server.route("/find", Reply.html('x "titleId":"tt0000002" y "titleId":"tt0000001"'))
    assert player.scrapeIMDbForID("Show (S01E02)") == "tt0000002"
    assert server.requests[0].query["ttype"] == ["tv"] and server.requests[0].query["q"] == ["Show"]
    server.route("/find", Reply(status=500))
    assert player.scrapeIMDbForID("Movie") == ""
