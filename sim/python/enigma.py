"""Stand-in of the host core module `enigma`: timers, geometry values, the desktop, the
message pump, widget instances made by the skin engine and native list contents."""
import builtins
import os
import weakref

from hostsim import core
from hostsim import metrics
from hostsim import pictures

builtins._ = core.translate


# ---------------------------------------------------------------- callback lists

class _Connection:
    """Returned by `connect`: dropping it removes the function from its list."""

    def __init__(self, lst, fn):
        self._list = weakref.ref(lst)
        self._fn = fn

    def __del__(self):
        lst = self._list()
        if lst is not None:
            try:
                lst.remove(self._fn)
            except ValueError:
                pass


class CallbackList(list):
    """A host callback list, also usable as a signal: `get()` gives the list itself and
    `connect(fn)` returns a connection object."""

    def get(self):
        return self

    def connect(self, fn):
        self.append(fn)
        return _Connection(self, fn)

    def _call(self, *args, where="callback"):
        for fn in list(self):
            core.call_guarded(fn, *args, where=where + " " + core._name_of(fn))


# ---------------------------------------------------------------- geometry values

def _need_int(*values):
    for v in values:
        if not isinstance(v, int):
            raise TypeError(f"integer expected, got {type(v).__name__} {v!r}")


class eSize:
    def __init__(self, w=0, h=0):
        if isinstance(w, eSize):
            w, h = w._w, w._h
        _need_int(w, h)
        self._w, self._h = int(w), int(h)

    def width(self):
        return self._w

    def height(self):
        return self._h

    def isEmpty(self):
        return self._w <= 0 or self._h <= 0

    def isValid(self):
        return self._w >= 0 and self._h >= 0

    def __eq__(self, other):
        return isinstance(other, eSize) and (self._w, self._h) == (other._w, other._h)

    def __hash__(self):
        return hash((self._w, self._h))

    def __repr__(self):
        return f"eSize({self._w}, {self._h})"


class ePoint:
    def __init__(self, x=0, y=0):
        if isinstance(x, ePoint):
            x, y = x._x, x._y
        _need_int(x, y)
        self._x, self._y = int(x), int(y)

    def x(self):
        return self._x

    def y(self):
        return self._y

    def __eq__(self, other):
        return isinstance(other, ePoint) and (self._x, self._y) == (other._x, other._y)

    def __hash__(self):
        return hash((self._x, self._y))

    def __repr__(self):
        return f"ePoint({self._x}, {self._y})"


class eRect:
    def __init__(self, x, y, w, h):
        _need_int(x, y, w, h)
        self._r = (x, y, w, h)

    def left(self):
        return self._r[0]

    def top(self):
        return self._r[1]

    def width(self):
        return self._r[2]

    def height(self):
        return self._r[3]


class gFont:
    def __init__(self, name, size):
        self.family = name
        self.pointSize = int(size)

    def __repr__(self):
        return f"gFont({self.family!r}, {self.pointSize})"


class gRGB:
    def __init__(self, r=0, g=None, b=None, a=0):
        if g is None:
            v = int(r)
            self.argb = v & 0xFFFFFFFF
        else:
            self.argb = ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF)

    def __eq__(self, other):
        return isinstance(other, gRGB) and self.argb == other.argb

    def __hash__(self):
        return hash(self.argb)

    def __repr__(self):
        return f"gRGB(0x{self.argb:08x})"


RT_HALIGN_LEFT = 0
RT_HALIGN_RIGHT = 1
RT_HALIGN_CENTER = 2
RT_HALIGN_BLOCK = 4
RT_VALIGN_TOP = 0
RT_VALIGN_CENTER = 8
RT_VALIGN_BOTTOM = 16
RT_WRAP = 32


# ---------------------------------------------------------------- desktop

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


_DESKTOPS = {}


def getDesktop(index):
    return _DESKTOPS.setdefault(index, _Desktop(index))


# ---------------------------------------------------------------- timers

class eTimer:
    """Fires on the host's loop; the loop holds it weakly, so a dropped timer never fires."""

    def __init__(self):
        core.check_thread("eTimer()")
        self.callback = CallbackList()
        self.timeout = self.callback
        self._gen = None
        self._interval = 0
        self._single = False
        self._due = None

    def start(self, msec, singleShot=False):
        core.check_thread("eTimer.start")
        msec = int(msec)
        self._interval = max(0, msec)
        self._single = bool(singleShot)
        self._due = core.LOOP.now + self._interval
        self._gen = core.LOOP._arm(self, self._due)

    def startLongTimer(self, seconds):
        self.start(int(seconds) * 1000, True)

    def changeInterval(self, msec):
        self.start(msec, self._single)

    def stop(self):
        self._gen = None

    def isActive(self):
        return self._gen is not None

    def _fire(self):
        if self._single:
            self._gen = None
        else:
            self._due += self._interval
            self._gen = core.LOOP._arm(self, self._due)
        self.callback._call(where="timer")


# ---------------------------------------------------------------- message pump

class ePythonMessagePump:
    """`send` may be called from any thread; the `recv_msg` callbacks run on the main loop."""

    def __init__(self):
        self.recv_msg = CallbackList()

    def send(self, value):
        core.LOOP.post(self._deliver, int(value), where="ePythonMessagePump.recv_msg")

    def _deliver(self, value):
        self.recv_msg._call(value, where="recv_msg")

    def start(self):
        pass

    def stop(self):
        pass


if os.environ.get("KIV_SIM_NO_MSGPUMP"):
    del ePythonMessagePump


# ---------------------------------------------------------------- widget instances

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


class eWindow(eWidget):
    def __init__(self, desktop=None, z=0):
        super().__init__(None)
        self._title = ""
        self._visible = False

    def setTitle(self, title):
        self._title = title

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
        self._text = "" if text is None else str(text)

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
        pix = pictures.decode(path)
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


# ---------------------------------------------------------------- native lists

class _Content:
    """List content: keeps the caller's list object and the cursor of lists without a widget."""

    def __init__(self):
        self._list = []
        self._index = 0
        self._item_height = None
        self._listbox = None
        self._fonts = {}

    def setList(self, lst):
        core.check_thread("setList")
        self._list = lst
        self._clamp()
        box = self._listbox() if self._listbox else None
        if box is not None:
            box.selectionChanged._call(where="selectionChanged")

    def _clamp(self):
        n = len(self._list) if self._list is not None else 0
        self._index = max(0, min(self._index, n - 1)) if n else 0

    def _count(self):
        return len(self._list) if self._list is not None else 0

    def getCurrentSelection(self):
        if not self._count():
            return None
        self._clamp()
        return self._list[self._index]

    def getCurrentSelectionIndex(self):
        self._clamp()
        return self._index

    def setItemHeight(self, h):
        self._item_height = int(h)

    def _row_height(self):
        box = self._listbox() if self._listbox else None
        if box is not None and box._item_height:
            return box._item_height
        return self._item_height or 30

    def getItemSize(self):
        box = self._listbox() if self._listbox else None
        width = box._size[0] if box is not None else 0
        return eSize(width, self._row_height())

    def setFont(self, index, font):
        self._fonts[index] = font

    def invalidateEntry(self, index):
        pass

    def invalidate(self):
        pass

    def size(self):
        return self._count()


class eListboxPythonStringContent(_Content):
    pass


class eListboxPythonConfigContent(_Content):
    def setSeperation(self, value):
        pass

    def setSlider(self, value):
        pass


class eListboxPythonMultiContent(_Content):
    def setBuildFunc(self, fn):
        self._build = fn

    def setTemplate(self, tpl):
        self._template = tpl


class eListbox(eWidget):
    moveUp, moveDown, moveTop, moveEnd, pageUp, pageDown, justCheck = 0, 1, 2, 3, 4, 5, 6

    def __init__(self, parent=None):
        super().__init__(parent)
        self._content = None
        self._wrap = False
        self._selection_enabled = True
        self._item_height = None
        self.selectionChanged = CallbackList()

    def setContent(self, content):
        self._content = content
        content._listbox = weakref.ref(self)

    def setWrapAround(self, value):
        self._wrap = bool(value)

    def setSelectionEnable(self, value):
        self._selection_enabled = bool(value)

    def setItemHeight(self, h):
        self._item_height = int(h)

    def setScrollbarMode(self, mode):
        pass

    def getCurrentIndex(self):
        return self._content.getCurrentSelectionIndex() if self._content else 0

    def _page(self):
        rh = self._content._row_height() if self._content else 30
        return max(1, self._size[1] // rh) if rh else 1

    def moveSelectionTo(self, index):
        core.check_thread("eListbox.moveSelectionTo")
        c = self._content
        if c is None:
            return
        n = c._count()
        c._index = max(0, min(int(index), n - 1)) if n else 0
        self.selectionChanged._call(where="selectionChanged")

    def moveSelection(self, direction):
        core.check_thread("eListbox.moveSelection")
        c = self._content
        if c is None or direction == self.justCheck:
            return
        n = c._count()
        if not n:
            return
        i = c.getCurrentSelectionIndex()
        if direction == self.moveUp:
            j = i - 1
            j = (n - 1 if self._wrap else 0) if j < 0 else j
        elif direction == self.moveDown:
            j = i + 1
            j = (0 if self._wrap else n - 1) if j >= n else j
        elif direction == self.pageUp:
            j = i - self._page()
            j = (n - 1 if self._wrap and i == 0 else 0) if j < 0 else j
        elif direction == self.pageDown:
            j = i + self._page()
            j = (0 if self._wrap and i == n - 1 else n - 1) if j >= n else j
        elif direction == self.moveTop:
            j = 0
        elif direction == self.moveEnd:
            j = n - 1
        else:
            return
        c._index = j
        self.selectionChanged._call(where="selectionChanged")


# ---------------------------------------------------------------- pictures

def loadPNG(path):
    pix = pictures.decode(path)
    core.record("pixmap.load", path=path, cached=False, ok=pix is not None)
    return pix


loadJPG = loadPNG


class _PicturePointer:
    def __init__(self, pixmap):
        self._pixmap = pixmap

    def __deref__(self):
        return self._pixmap


class ePicLoad:
    """Picture decoder: `startDecode` completes on the loop; a decoder dropped before that
    calls nobody."""

    def __init__(self):
        self.PictureData = CallbackList()
        self._data = None
        self._para = None

    def setPara(self, values):
        if isinstance(values, (str, bytes)) or not hasattr(values, "__len__") or len(values) != 7:
            raise TypeError("setPara expects one sequence of 7 values")
        self._para = tuple(values)
        core.record("picload.para", values=self._para)

    def startDecode(self, path, *args):
        core.record("picload.decode", path=path)
        if not os.path.exists(path):
            return 1
        ref = weakref.ref(self)
        core.LOOP.post(_picload_done, ref, path, where="ePicLoad.PictureData")
        return 0

    def getData(self):
        return self._data


def _picload_done(ref, path):
    dec = ref()
    if dec is None:
        return
    pix = pictures.decode(path)
    dec._data = _PicturePointer(pix) if pix is not None else None
    core.record("picload.ready", path=path)
    dec.PictureData._call(path, where="PictureData")


# ---------------------------------------------------------------- service references

class eServiceReference:
    idDVB, idFile, idServiceMP3 = 1, 2, 4097
    isDirectory, mustDescent, canDescent, flagDirectory = 1, 2, 4, 7

    def __init__(self, *args):
        self.type, self.flags, self._data, self._path, self._name = -1, 0, [0] * 8, "", ""
        if len(args) == 1 and isinstance(args[0], eServiceReference):
            o = args[0]
            self.type, self.flags, self._data = o.type, o.flags, list(o._data)
            self._path, self._name = o._path, o._name
        elif len(args) == 1 and isinstance(args[0], str):
            self._parse(args[0])
        elif len(args) == 3:
            self.type, self.flags, self._path = int(args[0]), int(args[1]), str(args[2])
        elif args:
            raise TypeError("eServiceReference(text) or eServiceReference(type, flags, path)")

    def _parse(self, text):
        parts = text.split(":", 10)
        try:
            self.type = int(parts[0])
            self.flags = int(parts[1])
            self._data = [int(p or "0", 16) for p in parts[2:10]] + [0] * (10 - len(parts))
        except (ValueError, IndexError):
            self.type = -1
            return
        rest = parts[10] if len(parts) > 10 else ""
        # the path may hold "%3a" for ":" (URLs); the name follows the last ":"
        if ":" in rest:
            path, name = rest.split(":", 1)
        else:
            path, name = rest, ""
        self._path = path.replace("%3a", ":").replace("%3A", ":")
        self._name = name

    def toString(self):
        head = f"{self.type}:{self.flags}:" + ":".join(f"{d:X}" for d in self._data[:8])
        text = head + ":" + self._path.replace(":", "%3a")
        if self._name:
            text += ":" + self._name
        return text

    def getPath(self):
        return self._path

    def setPath(self, path):
        self._path = path

    def getName(self):
        return self._name

    def setName(self, name):
        self._name = name

    def valid(self):
        return self.type != -1

    def getData(self, i):
        return self._data[i]

    def setData(self, i, v):
        self._data[i] = int(v)

    def __eq__(self, other):
        return isinstance(other, eServiceReference) and self.toString() == other.toString()

    def __hash__(self):
        return hash(self.toString())

    def __repr__(self):
        return f"eServiceReference({self.toString()!r})"
