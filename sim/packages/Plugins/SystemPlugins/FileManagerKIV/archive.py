# Archive viewer hosted by the main screen: lists what a zip or tar archive holds.
import os
import tarfile
import zipfile

from Components.ActionMap import ActionMap
from Components.Label import Label
from Screens.Screen import Screen

from . import _
from ._outside import record

MAX_LINES = 40


def list_archive(filename):
    """Names inside the archive, or None when this type cannot be read here."""
    try:
        if zipfile.is_zipfile(filename):
            with zipfile.ZipFile(filename) as z:
                return z.namelist()
        if tarfile.is_tarfile(filename):
            with tarfile.open(filename) as t:
                return t.getnames()
    except (OSError, zipfile.BadZipFile, tarfile.TarError, EOFError):
        pass
    return None


class ArchiveViewer(Screen):
    skin = """
    <screen name="ArchiveViewer" position="center,center" size="1000,700" flags="wfNoBorder">
        <widget name="text" position="20,20" size="960,660" font="Regular;26" />
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self.Shown = False
        self.names = []
        self["text"] = Label("")
        self["actions"] = ActionMap(["OkCancelActions"], {}, -1)

    def start(self, filename, mode):
        record("archive", "start", filename=filename, mode=mode)
        names = list_archive(filename)
        self.names = names or []
        header = os.path.basename(filename)
        if names is None:
            body = _("No preview for this archive.")
        else:
            body = "\n".join(names[:MAX_LINES])
            if len(names) > MAX_LINES:
                body += "\n... (%d)" % len(names)
        self["text"].setText(header + "\n\n" + body)
        self.Shown = True
        self.show()

    def stop(self):
        record("archive", "stop")
        self.Shown = False
        self.hide()
