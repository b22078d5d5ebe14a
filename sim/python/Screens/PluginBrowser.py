"""The host's plugin browser and its package action screen (download, remove, ... by mode).
Stand-ins: they show a line and close with no value on EXIT. The module has no export list and
binds the host's `getDesktop`, `config`, `Screen`, `MessageBox` and `fileExists` itself, and its
`Console` as both host families' modules do, so a wildcard import gets those same objects."""
from enigma import getDesktop                      # noqa: F401
from Components.ActionMap import ActionMap
from Components.Label import Label
from Components.config import config               # noqa: F401
from Screens.Console import Console                # noqa: F401
from Screens.MessageBox import MessageBox          # noqa: F401
from Screens.Screen import Screen
from Tools.Directories import fileExists           # noqa: F401


class PluginBrowser(Screen):
    skin = """<screen name="PluginBrowser" position="center,center" size="800,500" title="Plugin browser">
        <widget name="text" position="10,10" size="780,480" font="Regular;22"/>
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["text"] = Label(_("Installed plugins"))
        self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.close, "ok": self.close}, -1)


class PluginAction(Screen):
    """`mode`: 0 download, 1 download of softcams, 3 remove, 4 the plugin list (as recorded)."""

    skin = """<screen name="PluginAction" position="center,center" size="800,500" title="Download plugins">
        <widget name="text" position="10,10" size="780,480" font="Regular;22"/>
    </screen>"""

    def __init__(self, session, mode):
        Screen.__init__(self, session)
        self.mode = mode
        self["text"] = Label(_("Packages of the feed (mode %s)") % mode)
        self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.close}, -1)
