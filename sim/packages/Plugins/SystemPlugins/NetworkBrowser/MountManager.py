"""The network browser plugin's mount manager (stand-in screen)."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen


class AutoMountManager(Screen):
    skin = """<screen name="AutoMountManager" position="center,center" size="900,400" title="Network mounts">
        <widget name="text" position="20,20" size="860,360" font="Regular;26"/>
    </screen>"""

    def __init__(self, session, iface, plugin_path):
        Screen.__init__(self, session)
        self.iface = iface
        self.plugin_path = plugin_path
        self["text"] = Label(_("Network shares mounted on this box"))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
