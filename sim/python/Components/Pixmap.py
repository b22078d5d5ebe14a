from enigma import ePixmap

from Components.GUIComponent import GUIComponent


class Pixmap(GUIComponent):
    GUI_WIDGET = ePixmap

    def __init__(self):
        GUIComponent.__init__(self)


class MovingPixmap(Pixmap):
    def __init__(self):
        Pixmap.__init__(self)
        self.path = []

    def clearPath(self, repeated=False):
        self.path = []
        self.repeated = repeated

    def addMovePoint(self, x, y, time=20):
        self.path.append((int(x), int(y), time))

    def moveTo(self, x, y, time=20):
        self.clearPath()
        self.addMovePoint(x, y, time)

    def startMoving(self):
        if self.path and self.instance is not None:
            x, y, _ = self.path[-1]
            self.move(x, y)


class MultiPixmap(Pixmap):
    def setPixmapNum(self, x):
        self.pixmap_num = x
