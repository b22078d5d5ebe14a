"""The keyboard of the box (eRCInput) and the character it last typed: a screen that takes
text switches the keyboard to its ascii mode, so a key with a character gives that character
(the action "gotAsciiCode", read with getPrevAsciiCode()) instead of a remote key."""
from hostsim import core

STATE = {"mode": 0, "code": 0}


@core.on_reset
def _reset():
    STATE["mode"] = 0
    STATE["code"] = 0


class eRCInput:
    kmNone, kmAscii = 0, 1
    _instance = None

    @classmethod
    def getInstance(cls):
        if cls._instance is None:
            cls._instance = cls()
        return cls._instance

    def setKeyboardMode(self, mode):
        STATE["mode"] = int(mode)

    def getKeyboardMode(self):
        return STATE["mode"]


def getPrevAsciiCode():
    return STATE["code"]


def ascii_mode():
    """True while the keyboard gives characters."""
    return STATE["mode"] == eRCInput.kmAscii


def typed(ch):
    """The character of the next ascii key."""
    STATE["code"] = ord(ch)
