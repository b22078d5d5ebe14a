"""The SubsSupport plugin's `subtitles` module (stand-in). The variant comes from
KIV_SIM_SUBSSUPPORT, read at import (tests of other variants run in a fresh interpreter):

    full     the eight names (default)
    absent   the import fails as for a plugin that is not installed
    partial  SubsStatusScreen is missing
    broken   the module raises RuntimeError while it loads
    oldapi   the mix-ins do not take `useSubclassKeymap`

The mix-ins keep their state on the screen they are mixed into: the loaded subtitle file, its
delay (milliseconds) and frame rate, the embedded subtitle shown (`selected_subtitle`) and the
subtitle window with its `shown`. Each call that loads, changes or ends something records
`outside.subtitles.<call>`.
"""
import os

from Plugins.Extensions.SubsSupport._outside import record

VARIANT = os.environ.get("KIV_SIM_SUBSSUPPORT", "full") or "full"

if VARIANT == "absent":
    raise ModuleNotFoundError("No module named 'Plugins.Extensions.SubsSupport.subtitles'",
                              name="Plugins.Extensions.SubsSupport.subtitles")
if VARIANT == "broken":
    raise RuntimeError("SubsSupport failed while loading")


class _SubtitleWindow:
    def __init__(self):
        self.shown = False


def _state(screen):
    """The mix-ins' state on the screen (made on first use, also when the screen never ran the
    mix-ins' initialisers)."""
    d = screen.__dict__
    if "_subs_state" not in d:
        d["_subs_state"] = {"path": None, "delay": 0, "fps": 0.0}
    return d["_subs_state"]


class _Methods(object):
    """What SubsSupport gives the screen it is mixed into."""

    def loadSubs(self, path, newService=False):
        record("subtitles", "loadSubs", path=path, newService=newService)
        with open(path, "rb") as f:
            if not f.read(1):
                raise ValueError("empty subtitle file " + path)
        state = _state(self)
        state["path"] = path
        state["delay"] = 0

    def isSubsLoaded(self):
        return _state(self)["path"] is not None

    def getSubsDelay(self):
        return _state(self)["delay"]

    def setSubsDelay(self, delay):
        record("subtitles", "setSubsDelay", delay=delay)
        _state(self)["delay"] = delay

    def getSubsFps(self):
        return _state(self)["fps"]

    def setSubsFps(self, fps):
        record("subtitles", "setSubsFps", fps=fps)
        _state(self)["fps"] = fps

    def getSubsPath(self):
        return _state(self)["path"]

    def playAfterSeek(self):
        record("subtitles", "playAfterSeek", path=_state(self)["path"])

    def exitSubs(self):
        record("subtitles", "exitSubs", path=_state(self)["path"])
        _state(self)["path"] = None

    def subsMenu(self):
        record("subtitles", "subsMenu")

    def enableSubtitle(self, subtitle):
        record("subtitles", "enableSubtitle", subtitle=subtitle)
        self.selected_subtitle = subtitle
        self.subtitle_window.shown = subtitle is not None


def _init_support(screen, init):
    screen.subsSupportInit = init
    screen.selected_subtitle = None
    screen.subtitle_window = _SubtitleWindow()
    _state(screen)


if VARIANT == "oldapi":
    class SubsSupportStatus(object):
        def __init__(self):
            self.subsSupportStatusInit = ()

    class SubsSupport(_Methods):
        def __init__(self, embeddedSupport=False, searchSupport=False, preferredLanguages=None):
            _init_support(self, {"embeddedSupport": embeddedSupport, "searchSupport": searchSupport})
else:
    class SubsSupportStatus(object):
        def __init__(self, useSubclassKeymap=False):
            self.subsSupportStatusInit = (useSubclassKeymap,)

    class SubsSupport(_Methods):
        def __init__(self, embeddedSupport=False, searchSupport=False, preferredLanguages=None,
                     useSubclassKeymap=False):
            _init_support(self, {"embeddedSupport": embeddedSupport, "searchSupport": searchSupport,
                                 "useSubclassKeymap": useSubclassKeymap})


def initSubsSettings():
    raise NotImplementedError("initSubsSettings comes with the stand-in's stage S8")


class E2SubsSeeker(object):
    def __init__(self, session, settings, *args):
        raise NotImplementedError("E2SubsSeeker comes with the stand-in's stage S8")


class SubsSearchSettings(object):
    pass


class SubsSetupExternal(object):
    pass


class SubsChooser(object):
    pass


if VARIANT != "partial":
    class SubsStatusScreen(object):
        pass
