# Editor of network sources (rclone remotes). Opening it is recorded; OK and EXIT close it.
from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen

from . import _
from ._outside import record


class AddEditServices(Screen):
    skin = """
    <screen name="AddEditServices" position="center,center" size="900,300" title="Network sources">
        <widget name="text" position="20,20" size="860,260" font="Regular;28" />
    </screen>"""

    def __init__(self, session, newMount=True, mountName=None):
        Screen.__init__(self, session)
        self.newMount = newMount
        self.mountName = mountName
        record("services", "AddEditServices", newMount=newMount, mountName=mountName)
        if newMount:
            text = _("Add a new network source")
        else:
            text = _("Edit network source") + ": " + str(mountName)
        self["text"] = Label(text)
        self["actions"] = ActionMap(["OkCancelActions"], {"ok": self.close, "cancel": self.close}, -1)
