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
