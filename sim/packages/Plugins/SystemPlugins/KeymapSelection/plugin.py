"""The keymap selection plugin (stand-in screen)."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen


class KeymapSelector(Screen):
    skin = """<screen name="KeymapSelector" position="center,center" size="900,400" title="Keymap">
        <widget name="text" position="20,20" size="860,360" font="Regular;26"/>
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["text"] = Label(_("Keymaps of the remote control"))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
