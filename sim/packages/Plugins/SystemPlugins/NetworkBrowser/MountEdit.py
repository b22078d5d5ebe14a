"""The network browser plugin's mount editor (stand-in screen)."""
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen

try:
    from hostsim import core as _core
except ImportError:
    _core = None


class AutoMountEdit(Screen):
    skin = """<screen name="AutoMountEdit" position="center,center" size="900,500" title="Mounts editor">
        <widget name="introduction" position="10,10" size="880,40" font="Regular;22"/>
    </screen>"""

    def __init__(self, session, mountinfo=None, newmount=True):
        Screen.__init__(self, session)
        self.mountinfo = mountinfo
        self.newmount = newmount
        if _core is not None:
            _core.record("outside.MountEdit.AutoMountEdit", mountinfo=mountinfo, newmount=newmount)
        self["introduction"] = Label(_("Press OK to save settings."))
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
