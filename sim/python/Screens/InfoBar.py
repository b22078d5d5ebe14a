import os

import skin
from Components.ActionMap import ActionMap
from Components.Label import Label
from Components.ServiceEventTracker import InfoBarBase
from Screens.InfoBarGenerics import InfoBarNotifications, InfoBarSeek, InfoBarSubtitleSupport
from Screens.Screen import Screen
from enigma import eTimer
from hostsim import core


class InfoBar(Screen, InfoBarBase, InfoBarSubtitleSupport, InfoBarNotifications):
    """The root screen the session starts with; the bottom of the active-infobar stack. It has
    the subtitle members of a host infobar (a reset switches its subtitles off) and shows the
    host's notices; POWER here puts the box in standby."""
    ALLOW_SUSPEND = True
    instance = None
    skin = """<screen name="InfoBar" position="0,0" size="e,e" flags="wfNoBorder"/>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        InfoBarBase.__init__(self)
        InfoBarSubtitleSupport.__init__(self)
        InfoBarNotifications.__init__(self)
        InfoBar.instance = self


@core.on_reset
def _reset_subtitles():
    bar = InfoBar.instance
    if bar is not None and "_hs_closed" not in bar.__dict__:
        InfoBarSubtitleSupport.__init__(bar)


def _clock(pts):
    seconds = max(0, int(pts)) // 90000
    return "%d:%02d" % (seconds // 60, seconds % 60)


class MoviePlayer(Screen, InfoBarBase, InfoBarSeek, InfoBarNotifications):
    """Plays the given service; on close the service that played before plays again. Its bar
    shows the service's name and its time, "position / length", as the host's infobar does
    (read twice a second, as the host's position converter polls). As the host's, it shows the
    host's notices and POWER over it puts the box in standby."""
    ALLOW_SUSPEND = True

    def __init__(self, session, service, slist=None, lastservice=None):
        Screen.__init__(self, session)
        InfoBarBase.__init__(self, steal_current_service=True)
        InfoBarSeek.__init__(self, actionmap="InfobarSeekActions")
        InfoBarNotifications.__init__(self)
        self.skinName = "MoviePlayer"
        self.servicelist = slist
        nav = session.nav
        self.lastservice = lastservice or nav.getCurrentlyPlayingServiceOrGroup()
        self["actions"] = ActionMap(["MoviePlayerActions", "MovieSelectionActions", "InfobarMovieListActions"],
                                    {"leavePlayer": self.leavePlayer, "movieList": self.showMovies})
        self["ServiceName"] = Label(service.getName() or os.path.basename(service.getPath()))
        self["ServicePosition"] = Label("")
        nav.playService(service)
        self.cur_service = service
        self.__clock = eTimer()
        self.__clock.callback.append(self.__showTime)
        self.__clock.start(500, False)
        self.__showTime()
        self.onClose.append(self.__onClose)

    def __showTime(self):
        service = self.session.nav.getCurrentService()
        seek = service and service.seek()
        position = seek.getPlayPosition() if seek else (-1, 0)
        length = seek.getLength() if seek else (-1, 0)
        text = _clock(position[1]) if position[0] == 0 else "--:--"
        if length[0] == 0 and length[1] > 0:
            text += " / " + _clock(length[1])
        self["ServicePosition"].setText(text)

    def __onClose(self):
        self.__clock.stop()
        self.session.nav.playService(self.lastservice)

    def leavePlayer(self):
        self.close()

    def doEofInternal(self, playing):
        self.close()

    def showMovies(self):
        core.record("movieplayer.showMovies", screen=self)


skin.dom_screens["MoviePlayer"] = skin._screens_of("""
<screen name="MoviePlayer" position="0,e-180" size="e,180" flags="wfNoBorder" backgroundColor="#20101820">
    <widget name="ServiceName" position="60,30" size="1500,50" font="Regular;36" noWrap="1"/>
    <widget name="ServicePosition" position="60,100" size="600,40" font="Regular;30"/>
</screen>""")[0]
