"""The host's movie player as a base class, and the service events its seek mix-in follows: an
event reaches, on the main loop, every tracker of a plain screen and a player's tracker only
while that player is the active infobar; the end of the file reaches `doEofInternal(True)`."""
import pytest

from Components.ServiceEventTracker import InfoBarBase, ServiceEventTracker
from Screens.InfoBar import MoviePlayer
from Screens.Screen import Screen
from enigma import eServiceReference, iPlayableService

SONG = "4097:0:0:0:0:0:0:0:0:0:/media/hdd/song.mp3"


class Watcher(Screen):
    skin = """<screen name="Watcher" size="10,10"/>"""

    def __init__(self, session, log, bar=False):
        Screen.__init__(self, session)
        if bar:
            InfoBarBase.__init__(self)
        self.tracker = ServiceEventTracker(screen=self, eventmap={
            iPlayableService.evEOF: lambda: log.append("eof"),
            iPlayableService.evStart: lambda: log.append("start")})


class Player(MoviePlayer):
    def __init__(self, session, service, log):
        MoviePlayer.__init__(self, session, service)
        self.log = log

    def doEofInternal(self, playing):
        self.log.append(("eof", playing))
        MoviePlayer.doEofInternal(self, playing)


def test_the_end_of_the_file_closes_the_player_and_the_earlier_service_plays_again(host):
    nav = host.session.nav
    live = nav.getCurrentlyPlayingServiceReference().toString()
    log = []
    player = host.open(Player, eServiceReference(SONG), log)
    assert [e.ref for e in host.events("nav.play")] == [SONG]
    assert nav.getCurrentlyPlayingServiceReference().getPath() == "/media/hdd/song.mp3"
    host.service.fire("evEOF")
    assert log == [("eof", True)] and player not in host.stack()
    assert nav.getCurrentlyPlayingServiceReference().toString() == live
    assert [e.event for e in host.events("service.event")] == [iPlayableService.evEOF]


def test_events_reach_plain_screens_always_and_a_player_only_on_top(host):
    plain_log, bar_log, eof = [], [], []
    host.open(Watcher, plain_log)
    player = host.open(Player, eServiceReference(SONG), eof)
    bar = host.open(Watcher, bar_log, bar=True)           # another infobar over the player
    host.service.fire(iPlayableService.evEOF)             # a constant or its name
    assert plain_log == ["eof"] and bar_log == ["eof"] and eof == []
    host.session.close(bar)
    host.run_pending()
    host.service.fire("evStart")
    assert plain_log == ["eof", "start"] and bar_log == ["eof"]
    host.service.fire("evEOF")
    assert eof == [("eof", True)] and player not in host.stack()


def test_events_arrive_on_the_main_loop_and_end_with_the_screen(host):
    from hostsim import service
    log = []
    watcher = host.open(Watcher, log)
    service.post_event("evEOF")
    assert log == []                                       # posted, not called at once
    host.run_pending()
    assert log == ["eof"]
    host.session.close(watcher)
    host.run_pending()
    host.service.fire("evEOF")
    assert log == ["eof"]


def test_an_exception_in_an_event_handler_is_a_crash(host):
    class Broken(Screen):
        skin = """<screen name="Broken" size="10,10"/>"""

        def __init__(self, session):
            Screen.__init__(self, session)
            self.tracker = ServiceEventTracker(screen=self, eventmap={iPlayableService.evEOF: lambda: 1 / 0})
    host.open(Broken)
    with host.expect_crash() as crashes:
        host.service.fire("evEOF")
    assert "ZeroDivisionError" in str(crashes[0])


def test_the_player_keys_and_the_movie_list(host):
    player = host.open(MoviePlayer, eServiceReference(SONG))
    assert player.skinName == "MoviePlayer" and player.seekstate == player.SEEK_STATE_PLAY
    host.send("movieList")
    assert len(host.events("movieplayer.showMovies")) == 1
    host.send("leavePlayer")
    assert player not in host.stack()


@pytest.mark.parametrize("name", ["evStart", "evEOF", "evStopped"])
def test_event_names_and_constants_agree(host, name):
    from hostsim import service
    assert service.event_value(name) == getattr(iPlayableService, name)
