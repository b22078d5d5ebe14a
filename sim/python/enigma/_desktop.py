"""The desktop: its size comes from KIV_DESKTOP ("1920x1080" by default) when enigma is imported."""
import os

from enigma._geometry import eSize, eRect


def _desktop_from_env():
    text = os.environ.get("KIV_DESKTOP", "1920x1080")
    try:
        w, h = text.lower().split("x")
        return [int(w), int(h)]
    except ValueError:
        return [1920, 1080]


DESKTOP_SIZE = _desktop_from_env()


class _Desktop:
    def __init__(self, index):
        self._index = index

    def size(self):
        if self._index == 0:
            return eSize(*DESKTOP_SIZE)
        return eSize(400, 240)

    def bounds(self):
        s = self.size()
        return eRect(0, 0, s.width(), s.height())

    def makeCompatiblePixmap(self, pixmap):
        pass


_DESKTOPS = {}


def getDesktop(index):
    return _DESKTOPS.setdefault(index, _Desktop(index))
