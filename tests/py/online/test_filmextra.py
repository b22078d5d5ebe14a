"""The similar-titles screen of the IMDb plugin, opened as the plugin opens it, against
loopback servers standing in for TMDb."""
import json
import os
import shutil
import sys
import threading

import pytest

import hostsim
from loopback import Reply
from online_support import FIXTURES

from Plugins.Extensions.IMDbKIV import filmextra
from Plugins.Extensions.IMDbKIV.filmextra import KIVimdbFilmextra
from Plugins.Extensions.IMDbKIV.plugin import KIVimdbAutoStart

PLUGIN = "/usr/lib/enigma2/python/Plugins/Extensions/IMDbKIV/"
WHITE, BLUE = "\\c00??????", "\\c000F5FA5"
KEY = "k3y-0f-tmdb"


@pytest.fixture
def tmdb(host, server, monkeypatch):
    """TMDb on loopback, the key in place and the plugin's no-cover picture in the root."""
    monkeypatch.setattr(filmextra, "TMDB_URL_BASE", server.url + "/3/")
    monkeypatch.setattr(filmextra, "apiTMDB", KEY)
    monkeypatch.setattr(filmextra, "version", "2.5\n")
    stand_in = os.path.join(os.path.dirname(filmextra.__file__), "skin", "images", "nocover.jpg")
    os.makedirs(host.root.map(PLUGIN + "skin/images"), exist_ok=True)
    shutil.copy(stand_in, host.root.map(PLUGIN + "skin/images/nocover.jpg"))
    return server


def notices(host):
    return [(e.trajanje, e.naslov, e.tekst, e.ikona) for e in host.events("outside.KIVMessage.start")]


def fetch(host):
    """The 50 ms timer after layout, then the worker's answer back on the main loop."""
    host.advance(50)
    host.join_threads("TMDB-similar")


def open_and_fetch(host, *args, **kw):
    screen = host.open(KIVimdbFilmextra, *args, **kw)
    fetch(host)
    return screen


def test_module_values():
    assert filmextra.apifile == PLUGIN + "cfg.cfg"
    assert filmextra.filename == PLUGIN + "version"
    assert filmextra.FAVORITESfile == "/etc/enigma2/kivimbdfav.cfg"
    assert (filmextra.bcolors.BLUE, filmextra.bcolors.WHITE) == (BLUE, WHITE)
    assert KIVimdbFilmextra.skinfile.endswith("/Plugins/Extensions/IMDbKIV/skin/KIVimdbFilmextra.xml")
    assert 'name="KIVimdbFilmextra"' in KIVimdbFilmextra.skin


def test_construction_and_layout(tmdb, host):
    hostsim.write_jpeg(host.root.map("/tmp/kivimdb/cover.jpg"), 200, 300)
    hostsim.write_jpeg(host.root.map("/tmp/kivimdb/backdrop_slika.jpg"), 1280, 720)
    tmdb.route("/3/movie/550/similar", Reply(delay=0.3, body=b"{}"))
    screen = host.open(KIVimdbFilmextra, 550, "Fight Club")
    assert (screen.skinName, screen.tmbdID, screen.WHAT, screen.mTitle) == ("KIVimdbFilmextra", "550", "movie",
                                                                             "Fight Club")
    actions = screen["actions"]
    assert actions.contexts == ["DirectionActions", "OkCancelActions", "ColorActions", "MenuActions",
                              "EPGSelectActions"]
    assert actions.prio == -2 and sorted(actions.actions) == ["cancel", "info", "ok"]
    assert screen["subTitle"].getText() == "" and screen["description"].getText() == ""
    assert screen.mList == [] and screen["mList"].list is screen.mList
    assert host.dialogs(owner=screen) == [screen.cacheDialog]
    # after layout: both pictures without the picture cache, the wait notice, the timer
    assert hostsim.pixmap_of(screen["mCover"]).endswith("/tmp/kivimdb/cover.jpg")
    assert hostsim.pixmap_of(screen["mBackdrop"]).endswith("/tmp/kivimdb/backdrop_slika.jpg")
    assert all(e.cached is False for e in host.events("pixmap.load") if "kivimdb" in e.path)
    assert notices(host) == [(1000, "Collecting data", "Please wait a moment...", "information")]
    assert screen.getTitle() == "IMDb-KIV"                     # the skin's, before the fetch
    host.advance(49)
    assert tmdb.requests == []
    fetch(host)
    assert len(tmdb.requests) == 1


def test_no_cover_and_no_backdrop(tmdb, host):
    screen = host.open(KIVimdbFilmextra, "550")
    assert hostsim.pixmap_of(screen["mCover"]) == host.root.map(PLUGIN + "skin/images/nocover.jpg")
    assert hostsim.pixmap_of(screen["mBackdrop"]) is None


@pytest.mark.parametrize("kind,fixture,media,rows", [
    ("movie", "similar_movie.json", "movie", ["Se7en", "Pulp Fiction", "The Departed", "Crna mačka, beli mačor"]),
    ("series", "similar_tv.json", "tv", ["Dark", "Breaking Bad", "Fargo"]),
    ("tv", "similar_tv.json", "tv", ["Dark", "Breaking Bad", "Fargo"]),
    ("film", "similar_movie.json", "movie", ["Se7en", "Pulp Fiction", "The Departed", "Crna mačka, beli mačor"]),
    ("movie", "similar_empty.json", "movie", []),
])
def test_fetch_fills_the_list(tmdb, host, kind, fixture, media, rows):
    tmdb.route("/3/%s/1396/similar" % media, Reply.file(FIXTURES / fixture))
    screen = open_and_fetch(host, 1396, "Breaking Bad", kind)
    (req,) = tmdb.requests
    assert req.path == "/3/%s/1396/similar" % media and req.query == {"api_key": [KEY]}
    assert screen.mList == [WHITE + r for r in rows]
    assert screen["mList"].list is screen.mList
    assert screen.getTitle() == BLUE + "Similar - Breaking Bad"
    assert screen["subTitle"].getText() == BLUE + "Count: " + WHITE + str(len(rows))
    key = "title" if media == "movie" else "name"
    assert screen.data == {"results": [{key: r} for r in rows]}     # the part of the answer read
    assert screen in host.stack()


def test_entry_without_its_title_closes_the_screen_with_what_came_before(tmdb, host):
    tmdb.route("/3/movie/550/similar", Reply.file(FIXTURES / "similar_missing_title.json"))
    screen = host.open(KIVimdbFilmextra, 550, "Fight Club")
    seen = {}
    screen.onClose.append(lambda: seen.update(rows=list(screen["mList"].list), title=screen.getTitle(),
                                              count=screen["subTitle"].getText()))
    fetch(host)
    assert screen not in host.stack()
    assert seen == {"rows": [WHITE + "Se7en", WHITE + "Pulp Fiction"], "title": BLUE + "Similar - Fight Club",
                    "count": BLUE + "Count: " + WHITE + "2"}
    assert [e.retval for e in host.events("screen.close") if e.screen is screen] == [()]


@pytest.mark.parametrize("body,rows,closes", [
    ('{"page":1,"results":[{"title":"Heat","id":9},{"title":"Ronin"}]}', ["Heat", "Ronin"], False),
    ('{"results":[]}', [], False),
    ('{"results":null}', [], False),
    # the wrong shape closes the screen, with the rows read before
    ('{"results":[{"title":"A"},{"name":"B"},{"title":"C"}]}', ["A"], True),
    ('{"results":[{"title":"A"},{"title":5}]}', ["A"], True),
    ('{"results":["A"]}', [], True),
    ('{"results":"text"}', [], True),
    ('{"page":1}', [], True),
    ("[1,2]", [], True),
    ('"text"', [], True),
    ('{"results":{"title":"A"}}', [], True),
    ('{"results":{}}', [], False),
    ('{"results":0}', [], False),
    ('{"results":true}', [], True),
    ('{"results":[{"title":"A","title":5}]}', [], True),
    # a member named twice: the later one counts, as Python reads it
    ('{"results":[{"title":5,"title":"A"}]}', ["A"], False),
    ('{"results":[{"title":"X"}],"page":1,"results":[{"title":"Y"}]}', ["Y"], False),
    ('{"results":[1],"results":[{"title":"Y","t":{"title":2}}]}', ["Y"], False),
])
def test_rows_from_answers_of_every_shape(tmdb, host, body, rows, closes):
    tmdb.route("/3/movie/550/similar", Reply.json(body))
    screen = host.open(KIVimdbFilmextra, 550, "Fight Club")
    seen = {}
    screen.onClose.append(lambda: seen.update(rows=list(screen["mList"].list), data=screen.data,
                                              count=screen["subTitle"].getText()))
    fetch(host)
    assert (screen not in host.stack()) == closes
    if not closes:
        host.press("EXIT")
    assert seen == {"rows": [WHITE + r for r in rows], "data": {"results": [{"title": r} for r in rows]},
                    "count": BLUE + "Count: " + WHITE + str(len(rows))}


@pytest.mark.parametrize("body,title", [
    (rb'{"results":[{"title":"A\ud800B"}]}', "A\ufffdB"),            # a JSON escape of a lone surrogate
    (rb'{"results":[{"title":"A\udc00\ud800\u0041"}]}', "A\ufffd\ufffdA"),
    (rb'{"results":[{"title":"\ud83d\ude00 ok"}]}', "\U0001f600 ok"),   # a pair is one character
    (rb'{"results":[{"title":"a\\ud800"}]}', "a\\ud800"),           # an escaped backslash: plain text
    (b'{"results":[{"title":"Caf\xe9"}]}', "Caf\ufffd"),             # Latin-1 in a UTF-8 answer
    (b'{"results":[{"title":"x\xed\xa0\x80"}]}', "x\ufffd\ufffd\ufffd"),  # a surrogate's own bytes
])
def test_valid_text_that_a_widget_cannot_draw_is_replaced(tmdb, host, body, title):
    """The stand-in's list and labels fail as the receiver's do on such a text."""
    tmdb.route("/3/movie/550/similar", Reply.json(body))
    screen = open_and_fetch(host, 550, "Am\udc9alie \U0001f600")     # the plugin's title, from the web too
    assert screen.mList == [WHITE + title] and screen.data == {"results": [{"title": title}]}
    assert screen.getTitle() == BLUE + "Similar - Am\ufffdlie \U0001f600"
    host.press("OK")
    host.advance(20)
    assert host.top().searched == WHITE + title


def test_a_page_of_titles_at_most(tmdb, host):
    results = [{"title": "T%d" % i} for i in range(25)] + [{"name": "past the page: never read"}]
    results[3]["title"] = "\u00e9" * 300
    tmdb.route("/3/movie/550/similar", Reply.json(json.dumps({"results": results})))
    screen = open_and_fetch(host, 550)
    assert screen.mList == [WHITE + ("\u00e9" * 256 if i == 3 else "T%d" % i) for i in range(20)]
    assert screen in host.stack() and screen["subTitle"].getText().endswith(WHITE + "20")


@pytest.mark.parametrize("reply,why", [
    (Reply.file(FIXTURES / "similar_refused_key.json", status=401, reason="Unauthorized"), "HTTP 401 Unauthorized"),
    (Reply(status=404), "HTTP 404 Not Found"),
    (Reply.html("<html>maintenance</html>"), "the answer is not JSON"),
    (Reply.json("[" * 100000 + "]" * 100000), "the answer is nested too deeply"),
    # 200 KB of arrays inside each other, far deeper than an answer is read
    (Reply.json('{"results":[{"title":"A","x":%s}]}' % ("[" * 100000 + "]" * 100000)),
     "the answer is nested too deeply"),
    (None, "failed"),
])
def test_request_failures_leave_an_empty_screen_and_a_notice(tmdb, host, capsys, monkeypatch, closed_port, reply, why):
    if reply is None:
        monkeypatch.setattr(filmextra, "TMDB_URL_BASE", "http://127.0.0.1:%d/3/" % closed_port)
    else:
        tmdb.route("/3/movie/550/similar", reply)
    screen = open_and_fetch(host, 550, "Fight Club")
    assert screen in host.stack()
    assert screen.mList == [] and screen.getTitle() == "IMDb-KIV" and screen["subTitle"].getText() == ""
    assert notices(host)[-1] == (3000, "Error", "The similar titles could not be loaded.", "error")
    logged = [ln for ln in capsys.readouterr().out.splitlines() if "ParsirajPodatke" in ln]
    assert len(logged) == 1 and why in logged[0] and KEY not in logged[0] and "api_key" not in logged[0]
    host.press("EXIT")
    assert screen not in host.stack()


def test_keys_work_while_the_request_waits(tmdb, host):
    answered = threading.Event()
    tmdb.route("/3/movie/550/similar", Reply.file(FIXTURES / "similar_movie.json", until=answered))
    screen = host.open(KIVimdbFilmextra, 550, "Fight Club")
    host.advance(50)
    host.press("INFO")
    assert notices(host)[-1] == (3000, "IMDb-KIV v.2.5\n", "KIV for TarnE2", "information")
    host.press("OK")                                   # no rows yet: nothing
    assert len(notices(host)) == 2
    host.press("EXIT")
    assert screen not in host.stack()
    answered.set()
    host.join_threads("TMDB-similar")                 # the late answer is dropped
    assert host.dialogs(owner=screen) == []


def test_ok_hands_the_row_to_the_imdb_search(tmdb, host):
    tmdb.route("/3/movie/550/similar", Reply.file(FIXTURES / "similar_movie.json"))
    screen = open_and_fetch(host, 550, "Fight Club")
    host.press("DOWN")
    host.press("OK")
    row = WHITE + "Pulp Fiction"
    assert screen.cur == row
    assert notices(host)[-1] == (1000, "Searching for IMDb title", row + " ... ", "information")
    host.advance(19)
    assert host.top() is screen
    host.advance(1)
    search = host.top()
    assert isinstance(search, KIVimdbAutoStart) and search.searched == row
    opened = host.events("screen.open")[-1]
    assert opened.args == (row,) and opened.with_callback is False
    host.press("EXIT")                                 # back on the list, OK works again
    assert host.top() is screen
    host.press("OK")
    host.advance(20)
    assert isinstance(host.top(), KIVimdbAutoStart)


def test_ok_on_an_empty_list_does_nothing(tmdb, host):
    tmdb.route("/3/movie/550/similar", Reply.file(FIXTURES / "similar_empty.json"))
    screen = open_and_fetch(host, 550)
    before = len(notices(host))
    host.press("OK")
    host.advance(100)
    assert len(notices(host)) == before and host.top() is screen
    assert screen["subTitle"].getText().endswith(WHITE + "0")


def test_search_screen_missing(tmdb, host, monkeypatch, capsys):
    tmdb.route("/3/movie/550/similar", Reply.file(FIXTURES / "similar_movie.json"))
    screen = open_and_fetch(host, 550)
    monkeypatch.setitem(sys.modules, "Plugins.Extensions.IMDbKIV.plugin", None)
    host.press("OK")
    host.advance(20)
    assert host.top() is screen
    assert "KIVimdbFilmextra.key_ok1: ModuleNotFoundError" in capsys.readouterr().out


def test_info_shows_the_version_whatever_the_fetch(tmdb, host, monkeypatch):
    monkeypatch.setattr(filmextra, "version", "")
    tmdb.route("/3/movie/550/similar", Reply(status=500))
    open_and_fetch(host, 550)
    host.press("INFO")
    assert notices(host)[-1] == (3000, "IMDb-KIV v.", "KIV for TarnE2", "information")


def test_close_stops_the_timers_and_releases_the_dialog(tmdb, host):
    tmdb.route("/3/movie/550/similar", Reply.file(FIXTURES / "similar_movie.json"))
    screen = open_and_fetch(host, 550)
    timers = (screen.timer, screen.timer2)
    dialog = screen.cacheDialog
    host.press("OK")
    host.press("EXIT")
    host.advance(100)
    assert not any(t.isActive() for t in timers)
    assert [e.screen for e in host.events("dialog.delete")] == [dialog]
    assert not any(isinstance(s, KIVimdbAutoStart) for s in host.stack())


def test_empty_id_closes_during_construction_and_fetches_nothing(tmdb, host):
    host.open(KIVimdbFilmextra, "", "Nothing")
    host.advance(200)
    assert len(host.stack()) == 1
    assert tmdb.requests == [] and notices(host) == []
    assert len(host.events("dialog.delete")) == 1


def test_clear_list(tmdb, host):
    tmdb.route("/3/tv/1/similar", Reply.file(FIXTURES / "similar_tv.json"))
    screen = open_and_fetch(host, 1, "x", "series")
    old = screen.mList
    screen.clearList()
    assert screen.mList == [] and screen.mList is not old and screen["mList"].list is screen.mList
