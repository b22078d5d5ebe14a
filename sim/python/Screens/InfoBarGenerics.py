"""Player mix-ins (first version: the seek states and the seek key map)."""
from Components.ActionMap import ActionMap
from hostsim import core


class InfoBarSeek:
    SEEK_STATE_PLAY = (0, 0, 0, ">")
    SEEK_STATE_PAUSE = (1, 0, 0, "||")
    SEEK_STATE_EOF = (1, 0, 0, "END")

    def __init__(self, actionmap="InfobarSeekActions"):
        self.seekstate = self.SEEK_STATE_PLAY
        self["SeekActions"] = ActionMap([actionmap], {"seekFwd": self.seekFwd,
                                                      "seekBack": self.seekBack}, -1)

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
