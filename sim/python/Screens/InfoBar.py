import skin
from Components.ActionMap import ActionMap
from Components.ServiceEventTracker import InfoBarBase
from Screens.InfoBarGenerics import InfoBarSeek, InfoBarSubtitleSupport
from Screens.Screen import Screen
from hostsim import core


class InfoBar(Screen, InfoBarBase, InfoBarSubtitleSupport):
    """The root screen the session starts with; the bottom of the active-infobar stack. It has
    the subtitle members of a host infobar; a reset switches its subtitles off."""
    instance = None
    skin = """<screen name="InfoBar" position="0,0" size="e,e" flags="wfNoBorder"/>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        InfoBarBase.__init__(self)
        InfoBarSubtitleSupport.__init__(self)
        InfoBar.instance = self


@core.on_reset
def _reset_subtitles():
    bar = InfoBar.instance
    if bar is not None and "_hs_closed" not in bar.__dict__:
        InfoBarSubtitleSupport.__init__(bar)


class MoviePlayer(Screen, InfoBarBase, InfoBarSeek):
    """Plays the given service; on close the service that played before plays again."""

    def __init__(self, session, service, slist=None, lastservice=None):
        Screen.__init__(self, session)
        InfoBarBase.__init__(self, steal_current_service=True)
        InfoBarSeek.__init__(self, actionmap="InfobarSeekActions")
        self.skinName = "MoviePlayer"
        self.servicelist = slist
        nav = session.nav
        self.lastservice = lastservice or nav.getCurrentlyPlayingServiceOrGroup()
        self["actions"] = ActionMap(["MoviePlayerActions", "MovieSelectionActions"],
                                    {"leavePlayer": self.leavePlayer, "movieList": self.showMovies})
        nav.playService(service)
        self.cur_service = service
        self.onClose.append(self.__onClose)

    def __onClose(self):
        self.session.nav.playService(self.lastservice)

    def leavePlayer(self):
        self.close()

    def doEofInternal(self, playing):
        self.close()

    def showMovies(self):
        core.record("movieplayer.showMovies", screen=self)


skin.dom_screens["MoviePlayer"] = skin._screens_of("""
<screen name="MoviePlayer" position="0,e-180" size="e,180" title="MoviePlayer">
    <widget source="Title" render="Label" position="20,10" size="1000,40"/>
</screen>""")[0]
