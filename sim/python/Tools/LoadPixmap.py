from hostsim import core
from hostsim import pictures

# path -> pixmap, for the life of the process (emptied by host.reset)
CACHE = {}


def LoadPixmap(path, desktop=None, cached=False):
    if cached and path in CACHE:
        core.record("pixmap.load", path=path, cached=True, ok=True)
        return CACHE[path]
    pix = pictures.decode(path, cached)
    core.record("pixmap.load", path=path, cached=bool(cached), ok=pix is not None)
    if pix is None:
        raise Exception("Failed to load picture " + str(path))
    if cached:
        CACHE[path] = pix
    return pix
