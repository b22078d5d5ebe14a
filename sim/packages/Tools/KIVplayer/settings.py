"""The player package's settings (stand-in): declares config.plugins.kivplayer and offers the
player options screen."""
from Components.ActionMap import ActionMap
from Components.ConfigList import ConfigListScreen
from Components.config import (config, ConfigSelection, ConfigSubsection, ConfigYesNo,
                               getConfigListEntry)
from Screens.Screen import Screen

from . import _
from .variable import _PLUGIN_NAME

SECONDS = [str(n) for n in range(1, 11)]

_p = config.plugins.kivplayer = ConfigSubsection()
_p.default_skin = ConfigSelection(["corvel"], "corvel")
_p.localsubtitlepriority = ConfigYesNo(True)
_p.convertvtt = ConfigYesNo(True)
_p.downloadTMDbInfo = ConfigYesNo(True)
_p.checkifstreamexists = ConfigYesNo(True)
_p.TMDbLang = ConfigSelection(["original", "geolocation", "en", "de", "hr"], "original")
_p.TMDbTimeout = ConfigSelection(SECONDS, "5")
_p.streamexiststimeout = ConfigSelection(SECONDS, "3")
_p.checkifalreadywatched = ConfigSelection(["0", "1"], "1")
_p.showunsupportedresolutions = ConfigYesNo(False)
del _p


class KIVconfig(Screen, ConfigListScreen):
    skin = """
    <screen name="KIVconfig" position="center,center" size="1000,600" title="KIVplayer settings">
        <widget name="config" position="20,20" size="960,560" itemHeight="50" font="Regular;28" />
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        p = config.plugins.kivplayer
        rows = [
            getConfigListEntry(_("Skin"), p.default_skin),
            getConfigListEntry(_("Local subtitles first"), p.localsubtitlepriority),
            getConfigListEntry(_("Convert WebVTT subtitles"), p.convertvtt),
            getConfigListEntry(_("Download film information"), p.downloadTMDbInfo),
            getConfigListEntry(_("Film information language"), p.TMDbLang),
            getConfigListEntry(_("Film information time-out"), p.TMDbTimeout),
            getConfigListEntry(_("Check that a stream answers"), p.checkifstreamexists),
            getConfigListEntry(_("Stream check time-out"), p.streamexiststimeout),
            getConfigListEntry(_("Offer to resume"), p.checkifalreadywatched),
            getConfigListEntry(_("Show unsupported resolutions"), p.showunsupportedresolutions),
        ]
        ConfigListScreen.__init__(self, rows, session=session)
        self["actions"] = ActionMap(["OkCancelActions", "ColorActions", "SetupActions"],
                                    {"ok": self.keySave, "save": self.keySave,
                                     "green": self.keySave, "cancel": self.keyCancel,
                                     "red": self.keyCancel}, -2)
        self.setTitle(_PLUGIN_NAME + " - " + _("Settings"))
