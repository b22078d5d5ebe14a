"""Picture loaders and the picture decoder."""
import os
import weakref

from hostsim import core
from hostsim import pictures

from enigma._signals import Signal, emit


def _load(path, formats, cached):
    pix = pictures.decode(path, bool(cached), formats)
    core.record("pixmap.load", path=path, cached=bool(cached), ok=pix is not None)
    return pix


def loadPNG(path, scale=0, cached=0):
    """A PNG file as a pixmap, or None (missing or not a PNG); never raises."""
    return _load(path, pictures.PNG, cached)


def loadJPG(path, alpha=None, cached=0):
    """A JPEG file as a pixmap, or None; never raises."""
    return _load(path, pictures.JPEG, cached)


class _PicturePointer:
    def __init__(self, pixmap):
        self._pixmap = pixmap

    def __deref__(self):
        return self._pixmap


class ePicLoad:
    """Picture decoder: `startDecode` completes on the loop; a decoder dropped before that
    calls nobody."""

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
    emit(dec.PictureData.get(), path, where="PictureData callback")
