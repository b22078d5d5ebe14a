"""Plain list widget. Every move goes through the native list when it exists, else through the
content's own cursor, so subclasses that wire the widget themselves keep working."""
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
        instance.selectionChanged.append(self.selectionChanged)

    def preWidgetRemove(self, instance):
        if self.selectionChanged in instance.selectionChanged:
            instance.selectionChanged.remove(self.selectionChanged)

    def selectionChanged(self):
        for fn in list(self.__dict__.get("onSelectionChanged", ())):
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
        if self.instance is not None:
            self.instance.moveSelection(direction)
            return
        box = eListbox()
        box._size = (0, 10 * self.l._row_height())
        box.setWrapAround(self.__dict__.get("enableWrapAround", False))
        box.setContent(self.l)
        box.moveSelection(direction)
        self.l._listbox = None
        self.selectionChanged()

    def moveToIndex(self, idx):
        if self.instance is not None:
            self.instance.moveSelectionTo(idx)
        else:
            n = self.l._count()
            self.l._index = max(0, min(int(idx), n - 1)) if n else 0
            self.selectionChanged()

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
