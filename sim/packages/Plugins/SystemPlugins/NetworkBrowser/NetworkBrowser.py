"""The network browser (stand-in screen)."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen


class NetworkBrowser(Screen):
    skin = """<screen name="NetworkBrowser" position="center,center" size="900,400" title="Network neighbourhood">
        <widget name="text" position="20,20" size="860,360" font="Regular;26"/>
    </screen>"""

    def __init__(self, session, iface, plugin_path):
        Screen.__init__(self, session)
        self.iface = iface
        self.plugin_path = plugin_path
        self["text"] = Label(_("Shares found on the network"))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
