"""Player mix-ins (first version: the seek states, the seek key map and the service events that
InfoBarSeek follows: the end of the file reaches `doEofInternal`)."""
from Components.ActionMap import ActionMap
from Components.ServiceEventTracker import ServiceEventTracker
from hostsim import core


class InfoBarSeek:
    SEEK_STATE_PLAY = (0, 0, 0, ">")
    SEEK_STATE_PAUSE = (1, 0, 0, "||")
    SEEK_STATE_EOF = (1, 0, 0, "END")

    def __init__(self, actionmap="InfobarSeekActions"):
        from enigma import iPlayableService
        self.seekstate = self.SEEK_STATE_PLAY
        self["SeekActions"] = ActionMap([actionmap], {"seekFwd": self.seekFwd,
                                                      "seekBack": self.seekBack}, -1)
        self.__event_tracker = ServiceEventTracker(screen=self, eventmap={
            iPlayableService.evSeekableStatusChanged: self.__seekableStatusChanged,
            iPlayableService.evStart: self.__serviceStarted,
            iPlayableService.evEOF: self.__evEOF,
        })

    def __seekableStatusChanged(self):
        if not self.isSeekable():
            self.setSeekState(self.SEEK_STATE_PLAY)

    def __serviceStarted(self):
        self.seekstate = self.SEEK_STATE_PLAY

    def __evEOF(self):
        self.doEofInternal(True)

    def setSeekState(self, state):
        self.seekstate = state
        return True

    def isSeekable(self):
        return False

    def getSeek(self):
        return None

    def doSeek(self, pts):
        core.record("service.seek", pts=pts)

    def seekFwd(self):
        core.record("service.seekFwd")

    def seekBack(self):
        core.record("service.seekBack")

    def playpauseService(self):
        if self.seekstate == self.SEEK_STATE_PLAY:
            self.pauseService()
        else:
            self.unPauseService()

    def pauseService(self):
        self.setSeekState(self.SEEK_STATE_PAUSE)

    def unPauseService(self):
        self.setSeekState(self.SEEK_STATE_PLAY)

    def doEofInternal(self, playing):
        pass


class SubtitleWindow:
    """Where the host draws subtitles: `shown` while subtitles are displayed."""

    def __init__(self):
        self.shown = False
        self.instance = None

    def show(self):
        self.shown = True

    def hide(self):
        self.shown = False


class InfoBarSubtitleSupport:
    """The subtitle members of a host infobar: `selected_subtitle` (the subtitle tuple shown, or
    None), `subtitle_window` and `enableSubtitle(subtitle)`, which switches the current
    service's subtitles to `subtitle` (None: off) and keeps it in `selected_subtitle`."""

    def __init__(self):
        self.selected_subtitle = None
        self.subtitle_window = SubtitleWindow()

    def getCurrentServiceSubtitle(self):
        service = self.session.nav.getCurrentService()
        return service and service.subtitle()

    def enableSubtitle(self, subtitle):
        interface = self.getCurrentServiceSubtitle()
        self.selected_subtitle = subtitle
        if interface and subtitle:
            interface.enableSubtitles(self.subtitle_window.instance, subtitle)
            self.subtitle_window.show()
        else:
            if interface:
                interface.disableSubtitles(self.subtitle_window.instance)
            self.subtitle_window.hide()
