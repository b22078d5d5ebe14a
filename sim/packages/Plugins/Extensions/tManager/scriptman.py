"""The control panel's user-script manager (stand-in screen)."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen


class UserScript(Screen):
    skin = """<screen name="UserScript" position="center,center" size="900,400" title="User scripts">
        <widget name="text" position="20,20" size="860,360" font="Regular;26"/>
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["text"] = Label(_("Scripts in /usr/script"))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
