# Editor of network sources (rclone remotes): a new source, or the section `mountName` of the
# rclone file. OK edits a text row on the keyboard, GREEN writes the section (marked with
# "vendor" as the file manager's own), EXIT leaves without writing.
import configparser
import os

from Components.ActionMap import ActionMap
from Components.ConfigList import ConfigListScreen
from Components.Label import Label
from Components.config import ConfigSelection, ConfigText, getConfigListEntry
from Screens.Screen import Screen
from Screens.VirtualKeyBoard import VirtualKeyBoard

from . import _
from ._outside import record

TYPES = ["drive", "sftp", "ftp", "http", "webdav", "smb", "mega", "s3"]
KEYS = ("host", "user", "pass")


def read_config(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    try:
        parser.read(path, encoding="utf-8")
    except (configparser.Error, OSError, UnicodeDecodeError):
        pass
    return parser


class AddEditServices(Screen, ConfigListScreen):
    skin = """
    <screen name="AddEditServices" position="center,center" size="1000,420" title="Network sources">
        <widget name="config" position="20,20" size="960,300" itemHeight="50" font="Regular;28" />
        <widget name="text" position="20,340" size="960,60" font="Regular;24" />
    </screen>"""

    def __init__(self, session, newMount=True, mountName=None):
        Screen.__init__(self, session)
        self.newMount = newMount
        self.mountName = mountName
        record("services", "AddEditServices", newMount=newMount, mountName=mountName)
        section = {}
        if not newMount and mountName:
            from .settings import _RCLONE_CONFIG
            parser = read_config(_RCLONE_CONFIG)
            if parser.has_section(mountName):
                section = dict(parser.items(mountName))
        kind = section.get("type", TYPES[0])
        self.name = ConfigText(mountName or "")
        self.kind = ConfigSelection(TYPES if kind in TYPES else TYPES + [kind], kind)
        self.values = {k: ConfigText(section.get(k, "")) for k in KEYS}
        rows = [getConfigListEntry(_("Name"), self.name), getConfigListEntry(_("Type"), self.kind)]
        rows += [getConfigListEntry(_(k.capitalize()), self.values[k]) for k in KEYS]
        ConfigListScreen.__init__(self, rows, session=session)
        if newMount:
            text = _("Add a new network source")
        else:
            text = _("Edit network source") + ": " + str(mountName)
        self["text"] = Label(text)
        self["actions"] = ActionMap(["OkCancelActions", "ColorActions", "SetupActions"],
                                    {"ok": self.editText, "green": self.save, "save": self.save,
                                     "cancel": self.close, "red": self.close}, -2)
        self.setTitle(_("Network sources"))

    def editText(self):
        row = self["config"].getCurrent()
        if row is None or not isinstance(row[1], ConfigText):
            return
        self.session.openWithCallback(lambda text: self._edited(row[1], text), VirtualKeyBoard,
                                      title=row[0], text=row[1].value or "")

    @staticmethod
    def _edited(element, text):
        if text is not None:
            element.value = text

    def save(self):
        from .settings import _RCLONE_CONFIG
        name = (self.name.value or "").strip()
        if not name:
            self["text"].setText(_("Please enter a name."))
            return
        parser = read_config(_RCLONE_CONFIG)
        if self.mountName and self.mountName != name and parser.has_section(self.mountName):
            parser.remove_section(self.mountName)
        if not parser.has_section(name):
            parser.add_section(name)
        parser.set(name, "type", self.kind.value)
        for k in KEYS:
            parser.set(name, k, self.values[k].value or "")
        parser.set(name, "vendor", "other")
        path = os.fspath(_RCLONE_CONFIG)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            parser.write(f)
        record("services", "save", name=name, values=dict(parser.items(name)))
        self.close()
