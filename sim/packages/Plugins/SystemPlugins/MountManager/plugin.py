"""The device mount manager (stand-in): two screens. The module has no export list and binds the
host's `getDesktop` and `config` itself, so a wildcard import gets those same objects."""
from enigma import getDesktop                      # noqa: F401
from Components.ActionMap import ActionMap
from Components.Label import Label
from Components.config import config               # noqa: F401
from Screens.Screen import Screen


class DevicesMountPanel(Screen):
    skin = """<screen name="DevicesMountPanel" position="center,center" size="900,500" title="Mount Manager">
        <widget name="text" position="20,20" size="860,460" font="Regular;26"/>
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["text"] = Label(_("Storage devices and where they are mounted"))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)


class DeviceMountPanelConf(Screen):
    skin = """<screen name="DeviceMountPanelConf" position="center,center" size="900,500" title="Mount Manager setup">
        <widget name="text" position="20,20" size="860,460" font="Regular;26"/>
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["text"] = Label(_("Mount options"))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
