"""The audio player: the host's movie player for a music file, left at once by Exit, Stop or the
end of the file, without a question and without the movie list."""
import os

import hostsim.service
import pytest

from Plugins.SystemPlugins.FileManagerKIV import main

from actions_support import LEFT, make, select, select_bytes

REF = "4097:0:0:0:0:0:0:0:0:0:"


@pytest.fixture
def playing(host, fm):
    """OK on a song: the audio player is up over the file manager and plays it."""
    make(LEFT, files=["song.mp3"])
    host.service.script(host.root.map(LEFT) + "song.mp3", start_delay=0)    # it plays, whatever its bytes
    fm["list_left"].refresh()
    live = host.session.nav.getCurrentlyPlayingServiceReference().toString()
    select(fm, "song.mp3")
    host.press("OK")
    player = host.top()
    assert isinstance(player, main.TubePlayer) and player.skinName == "MoviePlayer"
    assert [e.ref for e in host.events("nav.play")] == [REF + host.root.map(LEFT) + "song.mp3"]
    return player, live


def left_at_once(host, fm, player, live):
    assert player not in host.stack() and host.top() is fm and fm["actions"].enabled
    assert not fm.cacheDialog.Shown
    # the base plays what played before; nothing else, and the song not again
    assert [e.ref for e in host.events("nav.play")][1:] == [live]


@pytest.mark.parametrize("key", ["EXIT", "STOP"])
def test_exit_and_stop_leave_at_once(host, fm, playing, key):
    player, live = playing
    host.press(key)
    left_at_once(host, fm, player, live)


def test_the_end_of_the_file_closes_the_player(host, fm, playing):
    player, live = playing
    host.service.fire("evEOF")
    host.run_pending()
    left_at_once(host, fm, player, live)


def test_the_movie_list_is_never_shown(host, fm, playing):
    player, _ = playing
    host.press("PVR")                                    # the base's movie-list key: its map is gone
    player.showMovies()
    assert host.top() is player and not host.events("movieplayer.showMovies")
    host.press("EXIT")


def open_broken(host, fm, content):
    with open(host.root.map(LEFT) + "broken.mp3", "wb") as f:
        f.write(content)
    fm["list_left"].refresh()
    live = host.session.nav.getCurrentlyPlayingServiceReference().toString()
    select(fm, "broken.mp3")
    host.press("OK")
    return live


def test_a_song_gstreamer_cannot_tell_the_type_of_plays_nothing_until_exit(host, fm):
    # the box's GStreamer only logs it: no event comes, the player stays without a time
    live = open_broken(host, fm, bytes(range(256)) * 64)
    host.advance(30000)
    player = host.top()
    assert isinstance(player, main.TubePlayer) and player["ServicePosition"].getText() == "--:--"
    host.press("EXIT")
    left_at_once(host, fm, player, live)


def test_a_song_without_a_decoder_is_said_over_the_file_manager(host, fm):
    from Screens.MessageBox import MessageBox
    live = open_broken(host, fm, b"ID3" + bytes(range(256)) * 64)     # nothing in it to decode
    host.run_pending()
    box = host.top()
    said = "This file cannot be played.\nNo decoder available for the streams of this file."
    assert isinstance(box, MessageBox) and (box.text, box.type) == (said, MessageBox.TYPE_ERROR)
    assert not [s for s in host.stack() if isinstance(s, main.TubePlayer)]
    assert host.session.nav.getCurrentlyPlayingServiceReference().toString() == live
    host.press("OK")
    assert host.top() is fm and fm["actions"].enabled


LATIN1 = b"caf\xe9.mp3"


@pytest.mark.parametrize("way", ["EXIT", "end of file"])
def test_a_song_whose_name_is_not_utf8_plays_through_a_link_that_goes_with_the_player(host, fm, way, monkeypatch):
    # what plays is a link named at the start: a song that plays, whatever its bytes
    monkeypatch.setattr(hostsim.service, "_probed_fields", lambda ref: {})
    host.service.script(default=True, start_delay=0)
    song = os.fsencode(host.root.map(LEFT)) + LATIN1
    open(song, "wb").write(b"x")
    fm["list_left"].refresh()
    select_bytes(fm, LATIN1)
    host.press("OK")
    player = host.top()
    assert isinstance(player, main.TubePlayer)
    (played,) = host.events("nav.play")
    link = played.path
    assert played.ref == REF + link + ":caf\ufffd.mp3"
    assert link.startswith(host.root.map("/tmp/kiv-play/%d/" % os.getpid())) and link.endswith(".mp3")
    assert os.fsencode(os.readlink(link)) == song
    if way == "EXIT":
        host.press("EXIT")
    else:
        host.service.fire("evEOF")
        host.run_pending()
    assert host.top() is fm and not os.path.lexists(link)


def test_a_link_whose_player_does_not_open_goes_at_once(host, fm, monkeypatch):
    from Screens.Screen import Screen

    class Broken(Screen):
        def __init__(self, session, service):
            raise RuntimeError("no skin for it")
    monkeypatch.setattr(main, "TubePlayer", Broken)
    open(os.fsencode(host.root.map(LEFT)) + LATIN1, "wb").write(b"x")
    fm["list_left"].refresh()
    select_bytes(fm, LATIN1)
    host.press("OK")
    host.take_errors()
    assert host.top() is fm and not host.events("nav.play")
    assert os.listdir(host.root.map("/tmp/kiv-play")) == []
