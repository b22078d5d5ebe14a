"""The audio player: the host's movie player for a music file, left at once by Exit, Stop or the
end of the file, without a question and without the movie list."""
import pytest

from Plugins.SystemPlugins.FileManagerKIV import main

from actions_support import LEFT, make, select

REF = "4097:0:0:0:0:0:0:0:0:0:"


@pytest.fixture
def playing(host, fm):
    """OK on a song: the audio player is up over the file manager and plays it."""
    make(LEFT, files=["song.mp3"])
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
