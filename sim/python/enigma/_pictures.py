"""Picture loaders and the picture decoder. The loaders read a file by its content, whatever its
name, and give None for a file they cannot read; with `cached` a loaded picture stays in the
host's picture cache, keyed by its path, until the host's reset. Every path goes through SWIG
as a C string: a name that is not strict UTF-8 is a TypeError (enigma._swig)."""
import weakref

from hostsim import core
from hostsim import pictures

from enigma._signals import Signal, emit
from enigma._swig import c_string

# path -> pixmap: the host's picture cache
CACHE = {}


@core.on_reset
def _reset():
    CACHE.clear()


def _load(path, formats, cached):
    if cached and path in CACHE:
        core.record("pixmap.load", path=path, cached=True, ok=True)
        return CACHE[path]
    pix = pictures.decode(path, bool(cached), formats)
    core.record("pixmap.load", path=path, cached=bool(cached), ok=pix is not None)
    if pix is not None and cached:
        CACHE[path] = pix
    return pix


def loadPNG(path, accel=0, cached=1):
    """A PNG file as a pixmap, or None (missing or not a PNG)."""
    return _load(c_string(path, "loadPNG", 2), pictures.PNG, cached)


def loadJPG(path, *args):
    """A JPEG file as a pixmap, or None. The host has two forms: (path, cached=0) and (path,
    alpha, cached=0), where alpha is the pixmap of a separate alpha channel."""
    c_string(path, "loadJPG", 2)
    if len(args) > 2:
        raise TypeError("loadJPG takes (path, cached=0) or (path, alpha, cached=0)")
    if len(args) == 2 or (args and not isinstance(args[0], int)):
        cached = args[1] if len(args) == 2 else 0
    else:
        cached = args[0] if args else 0
    return _load(path, pictures.JPEG, cached)


def loadSVG(path, cached=1, width=0, height=0, scale=0, scaletoFit=0, align=0):
    """An SVG file as a pixmap of the asked size, or None when the file holds no SVG."""
    c_string(path, "loadSVG", 2)
    try:
        with open(path, "rb") as f:
            head = f.read(4096)
    except (OSError, TypeError):
        head = b""
    ok = b"<svg" in head
    core.record("pixmap.load", path=path, cached=bool(cached), ok=ok)
    return pictures.PicturePixmap(path, (width, height), bool(cached), "SVG") if ok else None


class _PicturePointer:
    def __init__(self, pixmap):
        self._pixmap = pixmap

    def __deref__(self):
        return self._pixmap


class ePicLoad:
    """Picture decoder: `startDecode` reads the file's first bytes at once (1 when it cannot)
    and completes on the loop; a decoder dropped before that calls nobody."""

    def __init__(self):
        self.PictureData = Signal("ePicLoad.PictureData")
        self._data = None
        self._para = None

    def setPara(self, values):
        if isinstance(values, (str, bytes)) or not hasattr(values, "__len__") or len(values) != 7:
            raise TypeError("setPara expects one sequence of 7 values")
        self._para = tuple(values)
        core.record("picload.para", values=self._para)

    def startDecode(self, path, *args):
        c_string(path, "ePicLoad_startDecode", 2)
        core.record("picload.decode", path=path)
        # As the receiver's decoder: it tells the file's kind by its first bytes on the caller's
        # thread, before its own starts; a FIFO holds the caller (the main loop) in that open.
        try:
            with open(path, "rb") as f:
                f.read(10)
        except OSError:
            return 1
        ref = weakref.ref(self)
        core.LOOP.post(_picload_done, ref, path, where="ePicLoad.PictureData")
        return 0

    def getData(self):
        return self._data


def _decoded(para, path):
    """The file's picture for the decoder's set-up: fitted into its box (setPara's width and
    height); without a set-up, or with an empty box, at the file's own size."""
    if para is None:
        return pictures.decode(path)
    width, height, aspect, per, _cache, _resize, background = para
    try:
        width, height = int(width), int(height)
        ratio = float(aspect) / float(per) if per else 0.0
    except (TypeError, ValueError):
        return pictures.decode(path)
    if width <= 0 or height <= 0:
        return pictures.decode(path)
    return pictures.decode_into(path, width, height, ratio, background)


def _picload_done(ref, path):
    dec = ref()
    if dec is None:
        return
    pix = _decoded(dec._para, path)
    dec._data = _PicturePointer(pix) if pix is not None else None
    core.record("picload.ready", path=path)
    emit(dec.PictureData.get(), path, where="PictureData callback")
