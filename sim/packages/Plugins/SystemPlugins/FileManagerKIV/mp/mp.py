# The package's media player: a playlist that records what is added and played.
from Components.ActionMap import ActionMap
from Screens.Screen import Screen

from .._listbox import ListWidget
from .._outside import record


def _ref_text(ref):
    return ref.toString() if hasattr(ref, "toString") else str(ref)


class PlayList(object):
    def __init__(self, player):
        self.player = player
        self.files = []

    def addFile(self, ref):
        record("mp", "addFile", ref=_ref_text(ref))
        self.files.append(ref)
        self.player.refreshList()

    def getServiceRefList(self):
        return list(self.files)


class MediaPlayer(Screen):
    skin = """
    <screen name="MediaPlayer" position="center,center" size="1200,700" title="Media player">
        <widget name="filelist" position="20,20" size="1160,660" itemHeight="50" font="Regular;28" />
    </screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        record("mp", "MediaPlayer")
        self.playing = None
        self.playlist = PlayList(self)
        self["filelist"] = ListWidget([])
        self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.close}, -1)

    def refreshList(self):
        rows = []
        for ref in self.playlist.files:
            name = ref.getName() if hasattr(ref, "getName") else ""
            path = ref.getPath() if hasattr(ref, "getPath") else _ref_text(ref)
            rows.append(((">" if ref is self.playing else " ") + " " + (name or path), ref))
        self["filelist"].setList(rows)

    def playServiceRefEntry(self, ref):
        record("mp", "playServiceRefEntry", ref=_ref_text(ref))
        self.playing = ref
        self.refreshList()
