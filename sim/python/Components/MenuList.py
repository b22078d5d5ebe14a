"""Plain list widget. Every move goes through the native list; before the screen is laid out
there is none, and moves do nothing (the host's MenuList)."""
from enigma import eListbox, eListboxPythonStringContent

from Components.GUIComponent import GUIComponent


class MenuList(GUIComponent):
    GUI_WIDGET = eListbox

    def __init__(self, list, enableWrapAround=True, content=eListboxPythonStringContent):
        GUIComponent.__init__(self)
        self.list = list
        self.l = content()
        self.l.setList(self.list)
        self.onSelectionChanged = []
        self.enableWrapAround = enableWrapAround

    def postWidgetCreate(self, instance):
        instance.setContent(self.l)
        instance.setWrapAround(self.enableWrapAround)
        instance.selectionChanged.get().append(self.selectionChanged)

    def preWidgetRemove(self, instance):
        instance.setContent(None)
        instance.selectionChanged.get().remove(self.selectionChanged)

    def selectionChanged(self):
        for fn in list(self.onSelectionChanged):
            fn()

    def getCurrent(self):
        return self.l.getCurrentSelection()

    def getSelectionIndex(self):
        return self.l.getCurrentSelectionIndex()

    getSelectedIndex = getSelectionIndex

    def setList(self, list):
        self.list = list
        self.l.setList(self.list)

    def _move(self, direction):
        # before layout there is no native list: nothing moves, as on the host
        if self.instance is not None:
            self.instance.moveSelection(direction)

    def moveToIndex(self, idx):
        if self.instance is not None:
            self.instance.moveSelectionTo(idx)

    def count(self):
        return self.l._count()

    def selectionEnabled(self, enabled):
        if self.instance is not None:
            self.instance.setSelectionEnable(enabled)

    def moveTop(self):
        self._move(eListbox.moveTop)

    def moveEnd(self):
        self._move(eListbox.moveEnd)

    def up(self):
        self._move(eListbox.moveUp)

    def down(self):
        self._move(eListbox.moveDown)

    def pageUp(self):
        self._move(eListbox.pageUp)

    def pageDown(self):
        self._move(eListbox.pageDown)

    def goTop(self):
        self.moveTop()

    def goBottom(self):
        self.moveEnd()
