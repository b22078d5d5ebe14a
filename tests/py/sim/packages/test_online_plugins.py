"""Stand-ins of the plugins that call the online clients: SubsSupport's provider support, the
IMDb plugin and the vortel plugin."""
import os

import pytest

import hostsim
from Components.config import config
from Plugins.Extensions.IMDbKIV import _ as imdb_
from Plugins.Extensions.IMDbKIV.KIVMessage import KIVMessage
from Plugins.Extensions.IMDbKIV.plugin import KIVimdbAutoStart
from Plugins.Extensions.SubsSupport.seekers import utilities
from Plugins.Extensions.SubsSupport.seekers.podnapisi import util
import Plugins.Extensions.IMDbKIV as imdb_package
import Plugins.Extensions.VortelKIV  # noqa: F401  (declares the time-out)

IMDB = os.path.dirname(os.path.abspath(imdb_package.__file__))


@pytest.mark.parametrize("lang,frm,to,out", [
    ("Croatian", 0, 2, "hr"), ("English", 0, 1, "eng"), ("de", 2, 0, "German"), ("Klingon", 0, 2, ""),
    ("", 0, 2, ""),
])
def test_language_translate(host, lang, frm, to, out):
    assert utilities.languageTranslate(lang, frm, to) == out
    (e,) = host.events("outside.utilities.languageTranslate")
    assert (e.lang, e.lang_from, e.lang_to) == (lang, frm, to)


def test_server_answers_with_the_scripted_results_and_resets(host):
    util.results = found = [{"link": "http://x/1", "language_name": "Croatian", "rating": 5}]
    util.headers["X-Test"] = "1"
    server = util.OSDBServer()
    assert server.search_subtitles("T", "S", "1", "2", "hr", "en", "", "2019") is found
    e = host.events("outside.util.search_subtitles")[0]
    assert (e.title, e.tvshow, e.season, e.episode, e.lang1, e.lang2, e.lang3, e.year) == (
        "T", "S", "1", "2", "hr", "en", "", "2019")
    util.fail = RuntimeError("down")
    with pytest.raises(RuntimeError):
        server.search_subtitles("T", "", "", "", "", "", "", "")
    headers = util.headers
    host.reset()
    assert util.results == [] and util.fail is None
    assert util.headers is headers and "X-Test" not in headers and headers["User-Agent"]


def test_imdb_message_shows_and_hides_itself(host):
    dlg = host.session.instantiateDialog(KIVMessage)
    dlg.start(1000, "Title", "Text", "information")
    assert dlg.Shown and dlg.shown and dlg["title"].getText() == "Title" and dlg["text"].getText() == "Text"
    e = host.events("outside.KIVMessage.start")[0]
    assert (e.trajanje, e.naslov, e.tekst, e.ikona) == (1000, "Title", "Text", "information")
    host.advance(999)
    assert dlg.Shown
    host.advance(1)
    assert not dlg.Shown and not dlg.shown
    dlg.start(3000, "Again", "", "information")
    host.session.deleteDialog(dlg)       # while shown: its timer goes with it
    host.advance(5000)


def test_imdb_search_screen_and_translator(host):
    screen = host.open(KIVimdbAutoStart, "\\c00??????Heat")
    assert screen.searched == "\\c00??????Heat"
    assert host.events("outside.plugin.KIVimdbAutoStart")[0].title == "\\c00??????Heat"
    host.press("EXIT")
    assert screen not in host.stack()
    host.translation("mark")
    assert imdb_("Count") == "\u00abCount\u00bb"


def test_imdb_plugin_files():
    with open(os.path.join(IMDB, "cfg.cfg")) as f:
        assert f.read().startswith("tmdb")
    with open(os.path.join(IMDB, "version")) as f:
        assert len(f.read().splitlines()) == 1
    assert hostsim.pictures.identify(os.path.join(IMDB, "skin", "images", "nocover.jpg"))[0] == "JPEG"


def test_vortel_time_out_setting(host):
    timeout = config.plugins.vortelkiv.SmallTimeout
    assert timeout.value == "5" and list(timeout.choices) == [str(s) for s in range(1, 11)]
    timeout.value = "10"
    host.reset()
    assert timeout.value == "5"
