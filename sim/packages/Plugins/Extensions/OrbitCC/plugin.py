"""The softcam control centre (stand-in). The panel opens `OrbitCC` as a screen, or constructs it
and calls `action()` to restart the running softcam without opening it; `action` records
`outside.OrbitCC.action`."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen

try:
    from hostsim import core as _core
except ImportError:
    _core = None


class OrbitCC(Screen):
    skin = """<screen name="OrbitCC" position="center,center" size="900,500" title="OrbitCC">
        <widget name="text" position="20,20" size="860,460" font="Regular;26"/>
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["text"] = Label(_("Softcams of the box: start, stop, restart"))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)

    def action(self):
        if _core is not None:
            _core.record("outside.OrbitCC.action", what="restart cam")
