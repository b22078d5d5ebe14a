"""The player package's list chooser (stand-in): a list of (text, value) pairs; OK answers the
marked pair, EXIT None; a key named in `keys` at position i answers row i at once."""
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
        self.keys = keys if keys is not None else []
        self.selection = selection
        record("choose", "open", title=title, list=self.pairs, selection=selection, keys=self.keys)
        rows = []
        for i, pair in enumerate(self.pairs):
            key = self.keys[i] if i < len(self.keys) else ""
            rows.append(("[%s] " % key if key else "") + str(pair[0]))
        self["list"] = MenuList(rows, enableWrapAround=True)
        actions = {"ok": self.keyOk, "cancel": self.keyCancel}
        for name in KEY_ACTIONS:
            if name in self.keys:
                actions[name] = self._key_for(name)
        self["actions"] = NumberActionMap(["OkCancelActions", "ColorActions", "NumberActions"], actions, -1)
        self.setTitle(title)
        self.onLayoutFinish.append(self._select_start)

    def _select_start(self):
        if self.pairs:
            self["list"].moveToIndex(max(0, min(self.selection, len(self.pairs) - 1)))

    def _key_for(self, name):
        def pressed(*digit):
            index = self.keys.index(name)
            if index < len(self.pairs):
                self.close(self.pairs[index])
        return pressed

    def keyOk(self):
        index = self["list"].getSelectionIndex()
        self.close(self.pairs[index] if 0 <= index < len(self.pairs) else None)

    def keyCancel(self):
        self.close(None)
