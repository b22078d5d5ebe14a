"""The Corvel skin's settings (stand-in screen)."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen


class CorvelSetup(Screen):
    skin = """<screen name="CorvelSetup" position="center,center" size="900,500" title="Corvel setup">
        <widget name="text" position="20,20" size="860,460" font="Regular;26"/>
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["text"] = Label(_("Colours, fonts and panels of the Corvel skin"))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
