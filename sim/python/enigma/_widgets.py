"""Widget instances, as the skin engine creates them."""
from hostsim import core
from hostsim import metrics
from hostsim import pictures

from enigma._geometry import eSize, ePoint
from enigma._swig import c_string


class eWidget:
    """A widget instance as the skin engine creates it; geometry relative to its parent."""

    def __init__(self, parent=None):
        self._parent = parent
        self._pos = (0, 0)
        self._size = (0, 0)
        self._visible = True
        self._z = 0
        self.attrs = {}

    def size(self):
        return eSize(*self._size)

    def position(self):
        return ePoint(*self._pos)

    def resize(self, size):
        core.check_thread("resize")
        if not isinstance(size, eSize):
            raise TypeError("resize() expects an eSize")
        self._size = (size.width(), size.height())

    def move(self, pos):
        core.check_thread("move")
        if not isinstance(pos, ePoint):
            raise TypeError("move() expects an ePoint")
        self._pos = (pos.x(), pos.y())

    def show(self):
        core.check_thread("show")
        self._visible = True

    def hide(self):
        core.check_thread("hide")
        self._visible = False

    def isVisible(self):
        return self._visible

    def setZPosition(self, z):
        self._z = int(z)

    def setTransparent(self, value):
        self.attrs["transparent"] = value

    def setBackgroundColor(self, color):
        self.attrs["backgroundColor"] = color

    def setForegroundColor(self, color):
        self.attrs["foregroundColor"] = color

    def setBorderWidth(self, w):
        self.attrs["borderWidth"] = w

    def setBorderColor(self, color):
        self.attrs["borderColor"] = color

    def getParent(self):
        return self._parent

    def _hs_remove(self):
        """The widget's component let it go (the host destroys the native widget)."""


class eWindow(eWidget):
    def __init__(self, desktop=None, z=0):
        super().__init__(None)
        self._title = ""
        self._visible = False

    def setTitle(self, title):
        self._title = core.check_string("eWindow_setTitle", title)

    def getTitle(self):
        return self._title


class eLabel(eWidget):
    alignLeft, alignTop, alignCenter, alignRight, alignBottom, alignBlock = 0, 0, 1, 2, 2, 3

    def __init__(self, parent=None):
        super().__init__(parent)
        self._text = ""
        self._font_size = 20
        self._nowrap = False

    def setText(self, text):
        core.check_thread("eLabel.setText")
        if not isinstance(text, str):
            raise TypeError(f"eLabel.setText: a string is required, got {type(text).__name__}")
        if not core.encodable(text):
            core.refuse_text("eLabel_setText", text)
        self._text = text

    def getText(self):
        return self._text

    def setNoWrap(self, value):
        self._nowrap = bool(value)

    def setFont(self, font):
        self._font_size = int(font.pointSize)

    def setHAlign(self, a):
        self.attrs["halign"] = a

    def setVAlign(self, a):
        self.attrs["valign"] = a

    def calculateSize(self):
        w, h = metrics.text_size(self._text, self._font_size, self._size[0], not self._nowrap)
        return eSize(w, h)


class ePixmap(eWidget):
    def __init__(self, parent=None):
        super().__init__(parent)
        self.pixmap = None

    def setPixmap(self, pixmap):
        core.check_thread("ePixmap.setPixmap")
        if pixmap is not None and not isinstance(pixmap, pictures.PicturePixmap):
            deref = getattr(pixmap, "__deref__", None)
            pixmap = deref() if deref else pixmap
        self.pixmap = pixmap

    def setPixmapFromFile(self, path):
        pix = pictures.decode(c_string(path, "ePixmap_setPixmapFromFile", 2))
        core.record("pixmap.load", path=path, cached=False, ok=pix is not None)
        if pix is not None:
            self.pixmap = pix

    def setScale(self, value):
        self.attrs["scale"] = value

    def setAlphatest(self, value):
        self.attrs["alphatest"] = value


class eSlider(eWidget):
    def setValue(self, v):
        self.attrs["value"] = v

    def setRange(self, lo, hi):
        self.attrs["range"] = (lo, hi)
