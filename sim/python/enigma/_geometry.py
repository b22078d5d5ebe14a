"""Value types: sizes, points, rectangles, fonts, colours and text flags."""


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
