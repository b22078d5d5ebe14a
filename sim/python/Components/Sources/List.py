"""The host's list source: rows that a skin renders, typically as a "Listbox".

`onSelectionChanged` runs after every index assignment, move and new list, also when the index
stays, and never during construction. A source rendered as a list shares its cursor with the
native list, so the remote's moves reach it too; without a renderer a page is 10 rows."""
from enigma import eListbox, eListboxPythonMultiContent

from Components.Sources.Source import Source
from hostsim import core


class List(Source):
    # what a change notice says (the host's element constants)
    CHANGED_DEFAULT, CHANGED_ALL, CHANGED_CLEAR, CHANGED_SPECIFIC, CHANGED_POLL = range(5)

    def __init__(self, list=None, enableWrapAround=False, item_height=25, fonts=None):
        Source.__init__(self)
        self.__list = [] if list is None else list
        self.enableWrapAround = enableWrapAround
        self.item_height = item_height
        self.fonts = fonts if fonts is not None else []
        self.onSelectionChanged = []
        self.__style = "default"
        self.__content = eListboxPythonMultiContent()
        self.__content.setList(self.__list)
        self.__listbox = None
        self.disable_callbacks = False

    # rendering (the skin engine)
    def _hs_render(self, render, instance):
        if render != "Listbox" or self.__listbox is not None:
            return
        self.__listbox = instance
        instance.setContent(self.__content)
        instance.setWrapAround(self.enableWrapAround)
        if not instance._item_height:
            instance.setItemHeight(self.item_height)
        instance.selectionChanged.get().append(self.selectionChanged)

    def selectionChanged(self):
        if self.disable_callbacks:
            return
        for fn in list(self.onSelectionChanged):
            fn()

    # rows
    def setList(self, list):
        core.check_thread("List.setList")
        self.__list = list
        self.__content._index = 0
        self.__content._list = list
        self.changed((self.CHANGED_ALL,))
        self.selectionChanged()

    list = property(lambda self: self.__list, setList)

    def updateList(self, list):
        core.check_thread("List.updateList")
        self.__list = list
        self.__content._list = list
        self.__content._clamp()
        self.changed((self.CHANGED_ALL,))
        self.selectionChanged()

    def modifyEntry(self, index, data):
        self.__list[index] = data
        self.changed((self.CHANGED_ALL,))
        self.selectionChanged()

    def entry_changed(self, index):
        self.changed((self.CHANGED_ALL,))

    def count(self):
        return len(self.__list)

    def getCurrent(self):
        return self.__content.getCurrentSelection()

    current = property(getCurrent)

    # the cursor
    def getIndex(self):
        return self.__content.getCurrentSelectionIndex()

    def setIndex(self, index):
        core.check_thread("List.setIndex")
        n = len(self.__list)
        self.__content._index = max(0, min(int(index), n - 1)) if n else 0
        self.selectionChanged()

    index = property(getIndex, setIndex)
    getSelectedIndex = getIndex
    getSelectionIndex = getIndex

    def _step(self, delta):
        n = len(self.__list)
        if n:
            i = self.__content.getCurrentSelectionIndex() + delta
            if self.enableWrapAround and (i < 0 or i >= n) and abs(delta) == 1:
                i %= n
            self.__content._index = max(0, min(i, n - 1))
        self.selectionChanged()

    def _page(self):
        box = self.__listbox
        return box._page() if box is not None else 10

    def up(self):
        self._step(-1)

    def down(self):
        self._step(1)

    def pageUp(self):
        self._step(-self._page())

    def pageDown(self):
        self._step(self._page())

    selectPrevious = up
    selectNext = down

    def top(self):
        self.setIndex(0)

    def bottom(self):
        self.setIndex(len(self.__list) - 1)

    def selectionEnabled(self, enabled):
        if self.__listbox is not None:
            self.__listbox.setSelectionEnable(enabled)

    def getStyle(self):
        return self.__style

    def setStyle(self, style):
        if self.__style != style:
            self.__style = style
            self.changed((self.CHANGED_SPECIFIC, "style"))

    style = property(getStyle, setStyle)

    def setItemHeight(self, height):
        self.item_height = height
        if self.__listbox is not None:
            self.__listbox.setItemHeight(height)
