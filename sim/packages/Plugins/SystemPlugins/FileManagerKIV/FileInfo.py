# File-information dialog hosted by the main screen: name, folder, size, date and mode of a file.
import os
import stat
import time

from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen

from . import _
from ._outside import record


def _size_text(n):
    for unit in ("B", "KB", "MB", "GB"):
        if n < 1024 or unit == "GB":
            return ("%d %s" % (n, unit)) if unit == "B" else ("%.1f %s" % (n, unit))
        n /= 1024.0


def describe(filename):
    lines = [_("Name") + ": " + os.path.basename(filename.rstrip("/")),
             _("Folder") + ": " + (os.path.dirname(filename.rstrip("/")) + "/")]
    try:
        st = os.stat(filename)
    except OSError as e:
        lines.append(_("Error") + ": " + (e.strerror or str(e)))
        return "\n".join(lines)
    lines.append(_("Size") + ": " + _size_text(st.st_size))
    lines.append(_("Modified") + ": " + time.strftime("%Y-%m-%d %H:%M", time.localtime(st.st_mtime)))
    lines.append(_("Permissions") + ": " + stat.filemode(st.st_mode))
    return "\n".join(lines)


class FileInfo(Screen):
    skin = """
    <screen name="FileInfo" position="center,center" size="900,400" flags="wfNoBorder">
        <widget name="text" position="20,20" size="860,360" font="Regular;28" />
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self.Shown = False
        self["text"] = Label("")
        self["actions"] = ActionMap(["OkCancelActions"], {}, -1)

    def start(self, filename, useWebInfo, extension):
        record("FileInfo", "start", filename=filename, useWebInfo=useWebInfo, extension=extension)
        self["text"].setText(describe(filename))
        self.Shown = True
        self.show()

    def stop(self):
        record("FileInfo", "stop")
        self.Shown = False
        self.hide()
