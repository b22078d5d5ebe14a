# Restart screen of the file manager. Opening it is recorded; nothing is restarted.
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen

from . import _
from ._outside import record


class restartModule(Screen):
    skin = """
    <screen name="restartModule" position="center,center" size="700,150" title="Restart">
        <widget name="text" position="20,20" size="660,110" font="Regular;28" />
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        record("restart", "restartModule")
        self["text"] = Label(_("Restarting File Manager..."))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
