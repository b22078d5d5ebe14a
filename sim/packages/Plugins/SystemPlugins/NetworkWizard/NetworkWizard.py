"""The network wizard (stand-in screen)."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen


class NetworkWizard(Screen):
    skin = """<screen name="NetworkWizard" position="center,center" size="900,400" title="Network wizard">
        <widget name="text" position="20,20" size="860,360" font="Regular;26"/>
    </screen>"""

    def __init__(self, session, interface=None):
        Screen.__init__(self, session)
        self["text"] = Label(_("Step by step to a working network"))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
