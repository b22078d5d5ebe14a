"""Lists of configuration rows and the mix-in that edits them with the keys."""
from enigma import eListbox, eListboxPythonConfigContent

from Components.ActionMap import NumberActionMap
from Components.GUIComponent import GUIComponent
from Components.config import (KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_DELETE,
                               KEY_BACKSPACE, KEY_0, KEY_OK, ConfigElement)
from hostsim import core


class ConfigList(GUIComponent):
    GUI_WIDGET = eListbox

    def __init__(self, list, session=None):
        GUIComponent.__init__(self)
        self.l = eListboxPythonConfigContent()
        self.l.setItemHeight(30)
        self.session = session
        self.onSelectionChanged = []
        self.current = None
        self.setList(list)

    def postWidgetCreate(self, instance):
        instance.selectionChanged.get().append(self.selectionChanged)
        instance.setContent(self.l)
        instance.setWrapAround(True)

    def preWidgetRemove(self, instance):
        instance.selectionChanged.get().remove(self.selectionChanged)
        instance.setContent(None)

    def selectionChanged(self):
        for fn in list(self.onSelectionChanged):
            fn()

    def getList(self):
        return self._list

    def setList(self, configList):
        self._list = configList
        self.l.setList(configList)
        # as the host's ConfigList: a row with a second item holds an element there
        for x in configList or ():
            assert len(x) < 2 or isinstance(x[1], ConfigElement), \
                "[ConfigList] Error: Entry in ConfigList '%s' must be a ConfigElement!" % str(x[1])
        if self.instance is None:
            self.selectionChanged()

    list = property(getList, setList)

    def getCurrent(self):
        return self.l.getCurrentSelection()

    def getCurrentIndex(self):
        return self.l.getCurrentSelectionIndex()

    def setCurrentIndex(self, index):
        if self.instance is not None:
            self.instance.moveSelectionTo(index)

    def handleKey(self, key):
        cur = self.getCurrent()
        if cur is not None and len(cur) > 1 and cur[1] is not None:
            cur[1].handleKey(key)

    def invalidate(self, entry):
        if entry not in self._list:
            raise ValueError("entry is not in the list")
        self.l.invalidateEntry(self._list.index(entry))

    def invalidateCurrent(self):
        self.l.invalidateEntry(self.l.getCurrentSelectionIndex())

    def isChanged(self):
        return any(len(row) > 1 and row[1].isChanged() for row in self._list)

    def pageUp(self):
        if self.instance is not None:
            self.instance.moveSelection(eListbox.pageUp)

    def pageDown(self):
        if self.instance is not None:
            self.instance.moveSelection(eListbox.pageDown)

    def moveUp(self):
        if self.instance is not None:
            self.instance.moveSelection(eListbox.moveUp)

    def moveDown(self):
        if self.instance is not None:
            self.instance.moveSelection(eListbox.moveDown)


class ConfigListScreen:
    """Mix-in: creates the entries "config" and "config_actions"; it never touches Screen state,
    so either base order works."""

    def __init__(self, list, session=None, on_change=None):
        self["config_actions"] = NumberActionMap(
            ["SetupActions", "InputAsciiActions", "KeyboardInputActions"],
            {"left": self.keyLeft, "right": self.keyRight, "home": self.keyHome,
             "end": self.keyEnd, "deleteForward": self.keyDelete,
             "deleteBackward": self.keyBackspace,
             **{str(n): self.keyNumberGlobal for n in range(10)}}, -1)
        self.onChangedEntry = []
        self.on_change = on_change
        self["config"] = ConfigList(list, session=session)

    def _hs_key(self, key):
        cfg = self["config"]
        cur = cfg.getCurrent()
        if cur is None or len(cur) < 2 or cur[1] is None:
            return
        cur[1].handleKey(key)
        for fn in list(self.onChangedEntry):
            fn()
        if self.on_change is not None:
            self.on_change()

    def keyLeft(self):
        self._hs_key(KEY_LEFT)

    def keyRight(self):
        self._hs_key(KEY_RIGHT)

    def keyHome(self):
        self._hs_key(KEY_HOME)

    def keyEnd(self):
        self._hs_key(KEY_END)

    def keyDelete(self):
        self._hs_key(KEY_DELETE)

    def keyBackspace(self):
        self._hs_key(KEY_BACKSPACE)

    def keyNumberGlobal(self, number):
        self._hs_key(KEY_0 + int(number))

    def keyOK(self):
        self._hs_key(KEY_OK)

    def getCurrentEntry(self):
        cur = self["config"].getCurrent()
        return cur[0] if cur else ""

    def getCurrentValue(self):
        cur = self["config"].getCurrent()
        return str(cur[1].getText()) if cur and len(cur) > 1 else ""

    def isChanged(self):
        return self["config"].isChanged()

    def saveAll(self):
        for row in self["config"].list:
            if len(row) > 1:
                row[1].save()

    def cancelAll(self):
        for row in self["config"].list:
            if len(row) > 1:
                row[1].cancel()

    def keySave(self):
        self.saveAll()
        self.close()

    def keyCancel(self):
        self.cancelAll()
        self.close()

    def closeRecursive(self):
        self.keyCancel()
