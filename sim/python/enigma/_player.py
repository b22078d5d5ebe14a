"""Service events and service information keys, and font registration. The values are the
stand-in's own; products use the names."""
import os

from hostsim import core


class iPlayableService:
    (evStart, evEnd, evTunedIn, evTuneFailed, evUpdatedEventInfo, evUpdatedInfo,
     evSeekableStatusChanged, evEOF, evSOF, evCuesheetChanged, evStopped, evVideoSizeChanged,
     evVideoFramerateChanged, evBuffering) = range(14)
    evUser = 100


class iServiceInformation:
    (sIsCrypted, sAspect, sFrameRate, sProgressive, sVideoWidth, sVideoHeight, sVideoType,
     sAudioPID, sVideoPID, sTags, sGamma) = range(11)
    sUser = 200
    resNA = -1
    resIsString = -2


FONTS = {}


def addFont(filename, name, scale, isReplacement, renderflags=0):
    """Registers a font file under an alias for the skins; a missing file leaves a warning."""
    core.record("font.add", path=filename, alias=name, scale=scale, replacement=isReplacement)
    if not os.path.exists(filename):
        core.warn(f"font file {filename} not found")
        return
    FONTS[name] = filename
