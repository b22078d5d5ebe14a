"""The player package's list chooser (stand-in): a list of (text, value) pairs; OK answers the
marked pair, EXIT None; a key named in `keys` at position i answers row i at once. The names are
kept as `key_names`: an attribute `keys` would hide the screen's own keys(), which the host's
skin reader calls."""
from Components.ActionMap import NumberActionMap
from Components.MenuList import MenuList
from Screens.Screen import Screen

from ._outside import record

KEY_ACTIONS = ("red", "green", "yellow", "blue") + tuple("0123456789")


class Choose(Screen):
    skin = """
    <screen name="KIVChoose" position="center,center" size="900,700" title="Choose">
        <widget name="list" position="20,20" size="860,660" itemHeight="44" font="Regular;28" />
    </screen>"""

    def __init__(self, session, title="", list=None, selection=0, keys=None):
        Screen.__init__(self, session)
        self.skinName = "KIVChoose"
        self.pairs = list if list is not None else []
        self.key_names = keys if keys is not None else []
        self.selection = selection
        record("choose", "open", title=title, list=self.pairs, selection=selection, keys=self.key_names)
        rows = []
        for i, pair in enumerate(self.pairs):
            key = self.key_names[i] if i < len(self.key_names) else ""
            rows.append(("[%s] " % key if key else "") + str(pair[0]))
        self["list"] = MenuList(rows, enableWrapAround=True)
        actions = {"ok": self.keyOk, "cancel": self.keyCancel}
        for name in KEY_ACTIONS:
            if name in self.key_names:
                actions[name] = self._key_for(name)
        self["actions"] = NumberActionMap(["OkCancelActions", "ColorActions", "NumberActions"], actions, -1)
        self.setTitle(title)
        self.onLayoutFinish.append(self._select_start)

    def _select_start(self):
        if self.pairs:
            self["list"].moveToIndex(max(0, min(self.selection, len(self.pairs) - 1)))

    def _key_for(self, name):
        def pressed(*digit):
            index = self.key_names.index(name)
            if index < len(self.pairs):
                self.close(self.pairs[index])
        return pressed

    def keyOk(self):
        index = self["list"].getSelectionIndex()
        self.close(self.pairs[index] if 0 <= index < len(self.pairs) else None)

    def keyCancel(self):
        self.close(None)
