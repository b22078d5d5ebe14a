"""The host's picture loader: the loader follows the file's extension; a missing or unreadable
file gives None, an extension it has no loader for raises."""
from hostsim import core
from hostsim import pictures

# path -> pixmap, for the life of the process (emptied at every reset)
CACHE = {}


@core.on_reset
def _reset():
    CACHE.clear()


def LoadPixmap(path, desktop=None, cached=False):
    if path[-4:] == ".png":
        formats = pictures.PNG
    elif path[-4:] == ".jpg":
        formats = pictures.JPEG
    else:
        raise Exception("neither .png nor .jpg, please fix file extension")
    if cached and path in CACHE:
        core.record("pixmap.load", path=path, cached=True, ok=True)
        return CACHE[path]
    pix = pictures.decode(path, bool(cached), formats)
    core.record("pixmap.load", path=path, cached=bool(cached), ok=pix is not None)
    if pix is not None and cached:
        CACHE[path] = pix
    return pix
