# Archive viewer hosted by the main screen: lists what a zip, tar or 7z archive holds, as the box
# does, with the archive tools themselves (unzip, tar, 7za). A RAR archive, a damaged one or a
# missing tool gets "No preview" with the tool's reason. The arrows and the page keys scroll a
# long listing.
import os
import subprocess

from Components.ActionMap import ActionMap
from Components.ScrollLabel import ScrollLabel
from Screens.Screen import Screen

from . import _
from ._outside import record

MAX_LINES = 40
TIMEOUT = 60


def _extension(filename):
    return os.fsdecode(filename).rsplit(".", 1)[-1].lower()


def _seven_zip_paths(text):
    """The "Path = ..." of each entry of `7za l -slt -ba`."""
    return [line[7:] for line in text.splitlines() if line.startswith("Path = ")]


def _listing(filename):
    """(tool's argument list, how its output gives the names) by the archive's extension."""
    from .FileList import EXTENSIONS_ARCHIVE, EXTENSIONS_TAR, EXTENSIONS_ZIP
    ext = _extension(filename)
    if ext in EXTENSIONS_ZIP:
        return ["unzip", "-Z1", "--", filename], str.splitlines
    if ext in EXTENSIONS_TAR:
        return ["tar", "-tf", filename, "--"], str.splitlines
    if ext in EXTENSIONS_ARCHIVE:
        return ["7za", "l", "-slt", "-ba", "--", filename], _seven_zip_paths
    return None, None


def list_archive(filename):
    """(names inside the archive, None) or (None, why there is no preview)."""
    argv, names_of = _listing(filename)
    if argv is None:
        return None, _("No preview for this archive.")
    try:
        r = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    except (OSError, subprocess.TimeoutExpired) as e:
        return None, str(e)
    out = r.stdout.decode("utf-8", "surrogateescape")
    if r.returncode != 0:
        reason = r.stderr.decode("utf-8", "replace").strip() or "%s exited with %d" % (argv[0], r.returncode)
        return None, reason
    return [n for n in names_of(out) if n], None


class ArchiveViewer(Screen):
    skin = """
    <screen name="ArchiveViewer" position="center,center" size="1000,700" flags="wfNoBorder">
        <widget name="text" position="20,20" size="960,660" font="Regular;26" />
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self.Shown = False
        self.names = []
        self["text"] = ScrollLabel("")
        text = self["text"]
        first = getattr(text, "firstPage", None) or text.homePage      # the two families' names
        self["actions"] = ActionMap(["NavigationActions"], {
            "up": text.pageUp, "down": text.pageDown, "pageUp": text.pageUp, "pageDown": text.pageDown,
            "top": first, "bottom": text.lastPage}, -1)

    def start(self, filename, mode):
        record("archive", "start", filename=filename, mode=mode)
        names, reason = list_archive(filename)
        self.names = names or []
        header = os.path.basename(os.fsdecode(filename))
        if names is None:
            body = _("No preview for this archive.")
            if reason and reason != body:
                body += "\n" + reason
        else:
            body = "\n".join(n.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
                             for n in names[:MAX_LINES])
            if len(names) > MAX_LINES:
                body += "\n... (%d)" % len(names)
        self["text"].setText(header + "\n\n" + body)
        self.Shown = True
        self.show()

    def stop(self):
        record("archive", "stop")
        self.Shown = False
        self.hide()
