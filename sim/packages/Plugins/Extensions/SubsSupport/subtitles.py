"""The SubsSupport plugin's `subtitles` module (stand-in). The variant comes from
KIV_SIM_SUBSSUPPORT, read at import (tests of other variants run in a fresh interpreter):

    full     the eight names (default)
    absent   the import fails as for a plugin that is not installed
    partial  SubsStatusScreen is missing
    broken   the module raises RuntimeError while it loads
    oldapi   the mix-ins do not take `useSubclassKeymap`

The mix-ins' behaviour (loaded path, delay, fps, ...) comes with the player screen's stage (S6);
here they set what a screen reads from them at once.
"""
import os

VARIANT = os.environ.get("KIV_SIM_SUBSSUPPORT", "full") or "full"

if VARIANT == "absent":
    raise ModuleNotFoundError("No module named 'Plugins.Extensions.SubsSupport.subtitles'",
                              name="Plugins.Extensions.SubsSupport.subtitles")
if VARIANT == "broken":
    raise RuntimeError("SubsSupport failed while loading")


class _SubtitleWindow:
    def __init__(self):
        self.shown = False


if VARIANT == "oldapi":
    class SubsSupportStatus(object):
        def __init__(self):
            self.subsSupportStatusInit = ()

    class SubsSupport(object):
        def __init__(self, embeddedSupport=False, searchSupport=False, preferredLanguages=None):
            self.subsSupportInit = {"embeddedSupport": embeddedSupport, "searchSupport": searchSupport}
            self.selected_subtitle = None
            self.subtitle_window = _SubtitleWindow()
else:
    class SubsSupportStatus(object):
        def __init__(self, useSubclassKeymap=False):
            self.subsSupportStatusInit = (useSubclassKeymap,)

    class SubsSupport(object):
        def __init__(self, embeddedSupport=False, searchSupport=False, preferredLanguages=None,
                     useSubclassKeymap=False):
            self.subsSupportInit = {"embeddedSupport": embeddedSupport, "searchSupport": searchSupport,
                                    "useSubclassKeymap": useSubclassKeymap}
            self.selected_subtitle = None
            self.subtitle_window = _SubtitleWindow()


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
