"""Player mix-ins: InfoBarSeek with the host's seek states, its seek key map and its own service
event tracker. The mix-in always calls `self.setSeekState(...)`, so a screen that overrides
`setSeekState` receives the mix-in's own calls (a service that turns unseekable, the pause
keys).

As lib/python/Screens/InfoBarGenerics.py of the receiver's family: the map "SeekActions" holds
the ten seek actions over the context(s) given as `actionmap` (default "InfobarSeekActions") at
priority -1, and is enabled only while the service can seek; "seekdef:<digit>" actions jump by
the configured seconds (here: 15, 60 and 300 back or forward for 1/3, 4/6, 7/9). The manual
seeks and the seek bar actions open the host's own seek screens there; here they are recorded
("service.seekFwdManual", "service.seekbar")."""
from Components.ActionMap import HelpableActionMap
from Components.ServiceEventTracker import ServiceEventTracker
from hostsim import core

# seconds of the seekdef digits 1 to 9 (the host's config.seek.selfdefined_13/46/79 defaults)
_SEEKDEF = (-15, False, 15, -60, False, 60, -300, False, 300)


class _SeekActionMap(HelpableActionMap):
    def __init__(self, screen, *args, **kwargs):
        HelpableActionMap.__init__(self, screen, *args, **kwargs)
        self.screen = screen

    def action(self, contexts, action):
        if action[:8] == "seekdef:":
            seconds = _SEEKDEF[int(action[8:]) - 1]
            self.screen.doSeekRelative(seconds * 90000)
            return 1
        return HelpableActionMap.action(self, contexts, action)


class InfoBarSeek:
    SEEK_STATE_PLAY = (0, 0, 0, ">")
    SEEK_STATE_PAUSE = (1, 0, 0, "||")
    SEEK_STATE_EOF = (1, 0, 0, "END")

    def __init__(self, actionmap="InfobarSeekActions"):
        from enigma import iPlayableService
        self.__event_tracker = ServiceEventTracker(screen=self, eventmap={
            iPlayableService.evSeekableStatusChanged: self.__seekableStatusChanged,
            iPlayableService.evStart: self.__serviceStarted,
            iPlayableService.evEOF: self.__evEOF,
        })
        if not hasattr(self, "helpList"):
            self.helpList = []
        self["SeekActions"] = _SeekActionMap(self, actionmap, {
            "playpauseService": self.playpauseService,
            "pauseService": self.pauseService,
            "unPauseService": self.unPauseService,
            "okButton": self.okButton,
            "seekFwd": self.seekFwd,
            "seekFwdManual": self.seekFwdManual,
            "seekBack": self.seekBack,
            "seekBackManual": self.seekBackManual,
            "SeekbarFwd": self.seekFwdSeekbar,
            "SeekbarBack": self.seekBackSeekbar,
        }, prio=-1)
        self["SeekActions"].setEnabled(False)
        self.seekstate = self.SEEK_STATE_PLAY
        self.__seekableStatusChanged()

    def __seekableStatusChanged(self):
        if not self.isSeekable():
            self["SeekActions"].setEnabled(False)
            self.setSeekState(self.SEEK_STATE_PLAY)
        else:
            self["SeekActions"].setEnabled(True)

    def __serviceStarted(self):
        self.setSeekState(self.SEEK_STATE_PLAY)
        self.__seekableStatusChanged()

    def __evEOF(self):
        if self.seekstate == self.SEEK_STATE_EOF:
            return
        seekstate = self.seekstate
        if self.seekstate != self.SEEK_STATE_PAUSE:
            self.setSeekState(self.SEEK_STATE_EOF)
        if seekstate == self.SEEK_STATE_PLAY:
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

    def doSeekRelative(self, pts):
        seek = self.getSeek()
        if seek is None:
            return
        seek.seekRelative(-1 if pts < 0 else 1, abs(pts))

    def seekFwd(self):
        core.record("service.seekFwd")

    def seekBack(self):
        core.record("service.seekBack")

    def seekFwdManual(self):
        core.record("service.seekFwdManual")

    def seekBackManual(self):
        core.record("service.seekBackManual")

    def seekFwdSeekbar(self):
        core.record("service.seekbar", forward=True)

    def seekBackSeekbar(self):
        core.record("service.seekbar", forward=False)

    def okButton(self):
        if self.seekstate == self.SEEK_STATE_PLAY:
            return 0
        elif self.seekstate == self.SEEK_STATE_PAUSE:
            self.pauseService()
        else:
            self.unPauseService()

    def playpauseService(self):
        if self.seekstate != self.SEEK_STATE_PLAY:
            self.unPauseService()
        else:
            self.pauseService()

    def pauseService(self):
        if self.seekstate == self.SEEK_STATE_PAUSE:
            self.unPauseService()       # the host's default reaction of a second pause: play
        else:
            self.setSeekState(self.SEEK_STATE_PAUSE)

    def unPauseService(self):
        if self.seekstate == self.SEEK_STATE_PLAY:
            return 0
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

    def enableSubtitle(self, selectedSubtitle):
        interface = self.getCurrentServiceSubtitle()
        self.selected_subtitle = selectedSubtitle
        if interface and selectedSubtitle:
            interface.enableSubtitles(self.subtitle_window.instance, selectedSubtitle)
            self.subtitle_window.show()
        else:
            if interface:
                interface.disableSubtitles(self.subtitle_window.instance)
            self.subtitle_window.hide()
