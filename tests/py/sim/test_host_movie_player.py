"""The host's movie player as a base class: it plays the given reference, its seek mix-in hands
the end of the file to `doEofInternal(True)`, whose base closes the player, and on close the
service that played before plays again. Its bar shows the service's name and time."""
from Screens.InfoBar import MoviePlayer
from enigma import eServiceReference, iPlayableService

SONG = "4097:0:0:0:0:0:0:0:0:0:/media/hdd/song.mp3"


class Player(MoviePlayer):
    def __init__(self, session, service, log):
        MoviePlayer.__init__(self, session, service)
        self.log = log

    def doEofInternal(self, playing):
        self.log.append(playing)
        MoviePlayer.doEofInternal(self, playing)


def test_the_end_of_the_file_closes_the_player_and_the_earlier_service_plays_again(host):
    nav = host.session.nav
    live = nav.getCurrentlyPlayingServiceReference().toString()
    log = []
    player = host.open(Player, eServiceReference(SONG), log)
    assert [e.ref for e in host.events("nav.play")] == [SONG]
    assert nav.getCurrentlyPlayingServiceReference().getPath() == "/media/hdd/song.mp3"
    host.service.fire("evEOF")
    host.run_pending()
    assert log == [True] and player not in host.stack()
    assert nav.getCurrentlyPlayingServiceReference().toString() == live


def test_a_covered_player_does_not_end_with_the_file(host):
    log = []
    player = host.open(Player, eServiceReference(SONG), log)
    over = host.open(MoviePlayer, eServiceReference(SONG))   # another infobar on top hears it
    host.service.fire(iPlayableService.evEOF)
    host.run_pending()
    assert log == [] and player in host.stack() and over not in host.stack()


def test_the_player_keys_and_the_movie_list(host):
    player = host.open(MoviePlayer, eServiceReference(SONG))
    assert player.skinName == "MoviePlayer" and player.seekstate == player.SEEK_STATE_PLAY
    host.send("movieList")
    assert len(host.events("movieplayer.showMovies")) == 1
    host.send("leavePlayer")
    assert player not in host.stack()


def test_the_bar_shows_the_name_and_the_time(host):
    host.service.script("/media/hdd/song.mp3", length=90 * 90000, start_delay=300)
    player = host.open(MoviePlayer, eServiceReference(SONG))
    assert player["ServiceName"].getText() == "song.mp3"
    assert player["ServicePosition"].getText() == "--:--"         # not started yet
    host.advance(65500)                                          # read twice a second
    assert player["ServicePosition"].getText() == "1:05 / 1:30"
    host.press("PLAYPAUSE")
    host.advance(10000)
    assert player["ServicePosition"].getText() == "1:05 / 1:30"
    named = eServiceReference(SONG)
    named.setName("A Song")
    host.send("leavePlayer")
    assert host.open(MoviePlayer, named)["ServiceName"].getText() == "A Song"
    host.send("leavePlayer")
