"""The subtitle file beside the film while the start check waits: the file each tick loads is the
one a fresh search finds, also where listing the folder takes several turns of the main loop,
and a folder that has settled is listed again only when it changed."""
import os
import time

import pytest
from hostsim.service import SERVICES

from screen_support import open_player

SRT = "1\n00:00:00,000 --> 00:00:01,000\nHello\n"
VTT = "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n"


@pytest.fixture
def searches(kp, monkeypatch):
    """Every search the player makes, with its answer."""
    made = []
    search = kp.KIVplayer.getAllLocalSubtitles

    def counted(self, **kw):
        made.append(search(self, **kw))
        return made[-1]
    monkeypatch.setattr(kp.KIVplayer, "getAllLocalSubtitles", counted)
    return made


def loaded(host):
    return [e.path for e in host.events("outside.subtitles.loadSubs")]


def never_starting(folder, files, entries=2000):
    """A film that never starts, in a folder worth not listing every second."""
    film = folder / "Broken.mkv"
    film.write_bytes(b"no film in here" * 64)
    SERVICES.script(str(film), start_delay=None)       # the start check keeps ticking
    for i in range(entries):
        (folder / ("clip%05d.mkv" % i)).write_bytes(b"")
    for name in files:
        (folder / name).write_text(VTT if name.endswith(".vtt") else SRT)
    return str(film)


def settle(folder, minutes):
    """The folder as if last changed that many minutes ago."""
    past = time.time() - 60 * minutes
    os.utime(folder, (past, past))


@pytest.mark.parametrize("files,added,first,then", [
    # a better match added while the film is still starting is loaded from the next tick on
    (["Broken.sub"], "Broken.srt", "Broken.sub", "Broken.srt"),
    (["Broken.srt"], "Broken.sub", "Broken.srt", "Broken.srt"),
    # a WebVTT file is converted once; the converted file is loaded on every tick
    (["Broken.vtt"], "Other.srt", "Broken.srt", "Broken.srt"),
])
@pytest.mark.parametrize("settled", [True, False])
def test_each_tick_loads_what_a_fresh_search_finds(host, kp, tmp_path, files, added, first, then, settled):
    film = never_starting(tmp_path, files)
    if settled:
        settle(tmp_path, 10)
    player = open_player(host, kp, film, "Broken")
    host.advance(3200)                                 # ticks at 1.2, 2.2 and 3.2 s
    assert loaded(host) == [str(tmp_path / first)] * 3
    (tmp_path / added).write_text(SRT)
    if settled:
        settle(tmp_path, 5)
    host.advance(2000)
    assert loaded(host)[3:] == [str(tmp_path / then)] * 2
    assert player.getAllLocalSubtitles(movie_path_and_filename=film) == str(tmp_path / then)


def test_a_settled_folder_is_listed_once_a_start_and_again_when_it_changes(host, kp, tmp_path, searches):
    film = never_starting(tmp_path, ["Broken.sub"])
    settle(tmp_path, 10)
    open_player(host, kp, film, "Broken")
    host.advance(4200)
    assert searches == [str(tmp_path / "Broken.sub")]
    (tmp_path / "Broken.srt").write_text(SRT)
    settle(tmp_path, 5)
    host.advance(3000)
    assert searches == [str(tmp_path / "Broken.sub"), str(tmp_path / "Broken.srt")]
    assert loaded(host)[-1] == str(tmp_path / "Broken.srt")
    # a folder changed just now is listed again, and again on later ticks until it settles
    (tmp_path / "Broken.en.srt").write_text(SRT)
    host.advance(2000)
    assert len(searches) >= 3 and loaded(host)[-1] == str(tmp_path / "Broken.srt")


@pytest.mark.parametrize("settled", [True, False])
def test_a_folder_listed_over_several_turns_of_the_loop(host, kp, tmp_path, settled):
    """Listing 30 000 entries takes more than one turn: a tick whose listing is not done yet
    still loads what the completed listing finds."""
    film = never_starting(tmp_path, ["Broken.sub"], entries=30000)
    if settled:
        settle(tmp_path, 10)
    open_player(host, kp, film, "Broken")
    host.advance(2200)
    assert loaded(host) == [str(tmp_path / "Broken.sub")] * 2
    (tmp_path / "Broken.srt").write_text(SRT)
    if settled:
        settle(tmp_path, 5)
    host.advance(2000)
    assert loaded(host)[2:] == [str(tmp_path / "Broken.srt")] * 2
