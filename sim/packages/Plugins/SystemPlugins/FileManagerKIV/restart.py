# Restart screen of the file manager. Opening it is recorded; after a moment it closes and the
# file manager opens anew, as after its restart on the receiver (OK or EXIT before that only close).
from enigma import eTimer

from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen

from . import _
from ._outside import record, reopen_plugin

RESTART_MS = 1500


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
        self.restarted = eTimer()
        self.restarted.callback.append(self.reopen)
        self.restarted.start(RESTART_MS, True)
        self.onClose.append(self.restarted.stop)

    def reopen(self):
        session = self.session
        self.close()
        reopen_plugin(session, __package__)
