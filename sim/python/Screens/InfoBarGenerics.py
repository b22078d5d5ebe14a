"""Player mix-ins: InfoBarSeek with the host's seek states, its seek key map and its own service
event tracker. The mix-in always calls `self.setSeekState(...)`, so a screen that overrides
`setSeekState` receives the mix-in's own calls (a service that turns unseekable, the pause
keys)."""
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

    def _current(self):
        return self.session.nav.getCurrentService()

    def setSeekState(self, state):
        """Pauses or resumes the current service through its pause interface and keeps the
        state; False when there is nothing to pause."""
        service = self._current()
        if service is None:
            return False
        pauseable = service.pause()
        if pauseable is None:
            self.seekstate = self.SEEK_STATE_PLAY
            return False
        if state == self.SEEK_STATE_PAUSE:
            pauseable.pause()
        elif state == self.SEEK_STATE_PLAY:
            pauseable.unpause()
        self.seekstate = state
        return True

    def isSeekable(self):
        seek = self.getSeek()
        return seek is not None and bool(seek.isCurrentlySeekable())

    def getSeek(self):
        service = self._current()
        return None if service is None else service.seek()

    def doSeek(self, pts):
        seek = self.getSeek()
        if seek is not None:
            seek.seekTo(pts)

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
