"""The file manager package's settings module (stand-in)."""
import os

from Components.ActionMap import ActionMap
from Components.ConfigList import ConfigListScreen
from Components.config import (config, ConfigDirectory, ConfigSelection, ConfigSubsection,
                               ConfigYesNo, getConfigListEntry)
from Screens.Screen import Screen

from . import _
from ._outside import BoxPath, plugins_section

_PLUGIN_PATH = os.path.dirname(os.path.abspath(__file__))
_PLUGIN_NAME = "FileManagerKIV"
_GODINA = "2025"
_FOLDER_NAME = "FileManagerKIV"
# Resolved under KIV_ROOT at each use, so the value bound by importers follows the test's root.
_RCLONE_CONFIG = BoxPath("/home/root/.config/rclone/rclone.conf")

PLAYERS = [("1", "1"), ("4097", "4097"), ("5001", "5001"), ("5002", "5002")]

_fm = plugins_section().filemanagerkiv = ConfigSubsection()
_fm.LeftPath = ConfigDirectory("/home/root/")
_fm.RightPath = ConfigDirectory("/home/root/")
_fm.truncatePath = ConfigYesNo(False)
_fm.savePositonOnList = ConfigYesNo(True)
_fm.makeBackupFileOnEdit = ConfigYesNo(True)
_fm.stretchImages = ConfigYesNo(False)
_fm.showstatusinplayer = ConfigYesNo(False)
_fm.TSplayer = ConfigSelection(PLAYERS, "1")
_fm.player = ConfigSelection(PLAYERS, "5002")
_fm.usePTN = ConfigYesNo(True)
del _fm


class KIVconfig(Screen, ConfigListScreen):
    skin = """
    <screen name="KIVconfig" position="center,center" size="1000,560" title="FileManagerKIV settings">
        <widget name="config" position="20,20" size="960,520" itemHeight="50" font="Regular;28" />
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        fm = config.plugins.filemanagerkiv
        rows = [
            getConfigListEntry(_("Shorten folder paths"), fm.truncatePath),
            getConfigListEntry(_("Remember folders on exit"), fm.savePositonOnList),
            getConfigListEntry(_("Back up files before editing"), fm.makeBackupFileOnEdit),
            getConfigListEntry(_("Stretch pictures"), fm.stretchImages),
            getConfigListEntry(_("Show status in player"), fm.showstatusinplayer),
            getConfigListEntry(_("Player for TS files"), fm.TSplayer),
            getConfigListEntry(_("Player"), fm.player),
            getConfigListEntry(_("Parse release names"), fm.usePTN),
        ]
        ConfigListScreen.__init__(self, rows, session=session)
        self["actions"] = ActionMap(["OkCancelActions", "ColorActions", "SetupActions"],
                                    {"ok": self.keySave, "save": self.keySave,
                                     "green": self.keySave, "cancel": self.keyCancel,
                                     "red": self.keyCancel}, -2)
        self.setTitle(_PLUGIN_NAME + " - " + _("Settings"))
