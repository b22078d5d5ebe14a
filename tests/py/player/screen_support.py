"""The player screen over small real films: fixtures and steps shared by the screen's tests.

Time line of a start, from opening: the play timer plays the film at 200 ms, the stand-in's
service reports a position 500 ms later, the start check sees it at 1200 ms (state PLAY, notice
closed), the resume check runs at 1400 ms, the infobar hides itself at 6200 ms.
"""
import os
import xml.etree.ElementTree as ET

import pytest

from media import make_film

TICKS = 90000
LONG = 90 * 60 * TICKS          # the films are scripted this long, so that they never end in a test
POINTS = "/etc/enigma2/kiv/kivplayer_points.json"
STARTED_MS = 1200


@pytest.fixture(scope="session")
def film_source(tmp_path_factory):
    d = tmp_path_factory.mktemp("films")
    return make_film(d / "Film.mkv", d / "in.srt")


@pytest.fixture
def film(tmp_path, film_source):
    """A real film of its own folder (a link to the one made with ffmpeg), scripted long."""
    folder = tmp_path / "movie"
    folder.mkdir()
    path = folder / "Film.mkv"
    os.symlink(film_source, path)
    return str(path)


def scripted(host, path, **fields):
    host.service.script(path, **dict({"length": LONG}, **fields))
    return path


def open_player(host, kp, service, title="Film (2019)", *args, **kwargs):
    return host.open(kp.KIVplayer, service, title, *args, **kwargs)


def start(host, player, ms=STARTED_MS):
    """Through the play step and the start check."""
    host.advance(ms)
    return player


def playing(host, kp, film, title="Film (2019)", *args, **kwargs):
    """A player playing `film` (scripted long), its start done and the resume check passed."""
    scripted(host, film)
    p = open_player(host, kp, film, title, *args, **kwargs)
    start(host, p)
    host.advance(200)
    return p


def half_played(host, kp, film):
    """A player 100 s into a film of 200 s."""
    scripted(host, film, length=200 * TICKS)
    p = open_player(host, kp, film)
    start(host, p)
    host.advance(100 * 1000)
    return p


def position(host):
    return host.service.current().seek().getPlayPosition()[1]


def mark(p, index):
    """Marks a button of the bar as the player's own callers do, with the skin's marker offsets."""
    p.setIndex(index, p.internalSkin_button_x_offset, p.internalSkin_button_y_offset)


def skin_places(kp):
    """{widget name: (x, y, width, height)} of the player's skin as the skin file gives them."""
    out = {}
    for w in ET.fromstring(kp.KIVplayer.skin).iter("widget"):
        if w.get("position") and w.get("size"):
            out[w.get("name")] = tuple(int(v) for v in (w.get("position") + "," + w.get("size")).split(","))
    return out


def marker_on(kp, p, index):
    """Button `index` is marked and the marker stands on it as the skin draws it on the first."""
    places = skin_places(kp)
    dx, dy = places["marker"][0] - places["button1"][0], places["marker"][1] - places["button1"][1]
    b = p["button%d" % index].instance.position()
    m = p["marker"].instance.position()
    return p.button_index == index and (m.x(), m.y()) == (b.x() + dx, b.y() + dy)


def bar_visible(p):
    return p.instance.isVisible() and all(p["button%d" % i].instance.isVisible() for i in range(1, 8))


# The player menus' methods that the screen's keys and buttons call.
MENU_METHODS = ("KIVdialogPopUpMenuResponse", "closeAllKIVdialogs", "KIVdialogSpoilerInfoStart",
                "KIVdialogSpoilerInfoStop", "aspectSelection", "resolutionSelection", "startMovieInfoDialog",
                "openSubSupportDownloadScreen", "openEmbeddedSubsList", "openMenu", "imdbKIV",
                "napuniPrikaziPopUpListu")


class Reached(list):
    def take(self):
        out = list(self)
        self.clear()
        return out


@pytest.fixture
def reached(kp, monkeypatch):
    """Stands in for the player menus' methods, which have tests of their own: each only notes
    that it was called, so a test of the screen sees which one its key reached. Take it before
    the player opens (its key maps bind the methods then)."""
    calls = Reached()
    for name in MENU_METHODS:
        monkeypatch.setattr(kp.KIVplayer, name, lambda self, *a, _name=name, **kw: calls.append(_name))
    return calls


def closed(p):
    return "_hs_closed" in p.__dict__


@pytest.fixture(autouse=True)
def workers_done(host, tmp_path, monkeypatch):
    """The movie-information overlay probes the played item with ffprobe on a thread of its own
    (its own tests cover that): here the probe finds a tool that fails at once, and each test
    waits for the thread, so no probe outlives its test."""
    tools = tmp_path / "quick-tools"
    tools.mkdir()
    (tools / "ffprobe").write_text("#!/bin/sh\nexit 1\n")
    (tools / "ffprobe").chmod(0o755)
    monkeypatch.setenv("PATH", str(tools) + os.pathsep + os.environ["PATH"])
    yield
    host.join_threads()


@pytest.fixture
def no_stream_check(host):
    """Paths that do not exist play (scripted) instead of the broadcast-error clip."""
    from Components.config import config
    config.plugins.kivplayer.checkifstreamexists.value = False
