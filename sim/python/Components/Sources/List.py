"""The host's list source: rows and a cursor that a Listbox renderer of the skin shows.

The rows and the cursor live in a native list content, which the skin's renderer shows once the
screen is laid out. Every cursor move and every change of the rows runs the
`onSelectionChanged` hooks, also when the index stays where it was; construction runs none.
Moves wrap only with `enableWrapAround`. A page is the rendering list's page, or 10 rows when
nothing renders the source.

As on the host (Components/Sources/List.py), the source has no switch for its selection bar:
the skin's Listbox renderer, reached as a downstream element, has `selection_enabled`."""
import weakref

from enigma import eListboxPythonStringContent

from Components.Sources.Source import Source

_PAGE_WITHOUT_RENDERER = 10


class List(Source):
    def __init__(self, list=[], enableWrapAround=False, item_height=25, fonts=[]):
        Source.__init__(self)
        self._hs_content = eListboxPythonStringContent()
        self._hs_content._list = list
        self._hs_renderer = None
        self.onSelectionChanged = []
        self.enableWrapAround = enableWrapAround
        self.item_height = item_height
        self.fonts = fonts
        self.disable_callbacks = False
        self.__style = "default"

    # ------------------------------------------------------------ rows
    def getList(self):
        return self._hs_content._list

    def setList(self, list):
        self._set_rows(list, keep_index=False)

    list = property(getList, setList)

    def updateList(self, list):
        self._set_rows(list, keep_index=True)

    def _set_rows(self, rows, keep_index):
        content = self._hs_content
        content._list = rows
        if not keep_index:
            content._index = 0
        content._clamp()
        self.changed((self.CHANGED_ALL,))
        self._selection_changed()

    def modifyEntry(self, index, data):
        self._hs_content._list[index] = data
        self.changed((self.CHANGED_ALL,))
        self._selection_changed()

    def count(self):
        return self._hs_content._count()

    def getCurrent(self):
        return self._hs_content.getCurrentSelection()

    # ------------------------------------------------------------ cursor
    def getIndex(self):
        return self._hs_content.getCurrentSelectionIndex()

    def setIndex(self, index):
        n = self.count()
        self._hs_content._index = max(0, min(int(index), n - 1)) if n else 0
        self._selection_changed()

    index = property(getIndex, setIndex)
    getSelectedIndex = getIndex

    def _move_to(self, index):
        self.setIndex(index)

    def _page(self):
        box = self._hs_renderer() if self._hs_renderer is not None else None
        return box._page() if box is not None else _PAGE_WITHOUT_RENDERER

    def selectPrevious(self):
        i, n = self.getIndex(), self.count()
        if i - 1 < 0 and self.enableWrapAround and n:
            self._move_to(n - 1)
        else:
            self._move_to(i - 1)

    def selectNext(self):
        i, n = self.getIndex(), self.count()
        if i + 1 >= n and self.enableWrapAround and n:
            self._move_to(0)
        else:
            self._move_to(i + 1)

    up = selectPrevious
    down = selectNext

    def pageUp(self):
        i, n = self.getIndex(), self.count()
        if i == 0 and self.enableWrapAround and n:
            self._move_to(n - 1)
        else:
            self._move_to(i - self._page())

    def pageDown(self):
        i, n = self.getIndex(), self.count()
        if i == n - 1 and self.enableWrapAround and n:
            self._move_to(0)
        else:
            self._move_to(i + self._page())

    # ------------------------------------------------------------ style
    def getStyle(self):
        return self.__style

    def setStyle(self, style):
        if style != self.__style:
            self.__style = style
            self.changed((self.CHANGED_SPECIFIC, "style"))

    style = property(getStyle, setStyle)

    # ------------------------------------------------------------ host internals
    CHANGED_DEFAULT, CHANGED_ALL, CHANGED_CLEAR, CHANGED_SPECIFIC, CHANGED_POLL = range(5)

    def _selection_changed(self):
        if self.disable_callbacks:
            return
        for fn in list(self.onSelectionChanged):
            fn()

    def _hs_render(self, render, instance):
        """The skin engine shows the source in `instance` (a Listbox renderer)."""
        if render == "Listbox":
            instance.setContent(self._hs_content)
            # the renderer's own moves (its list keys) reach the source's hooks too
            instance.selectionChanged.get().append(self._selection_changed)
            self._hs_renderer = weakref.ref(instance)
            box = _Listbox(instance)
            self.downstream_elements.append(box)
            if self.master is None:
                self.master = box


class _Listbox:
    """The part of the host's Listbox renderer (Components/Renderer/Listbox.py) that a screen
    reaches through its source: the selection bar's switch and the native list."""

    def __init__(self, instance):
        self.instance = instance
        self.downstream_elements = []
        self.__selection_enabled = True

    def setSelectionEnabled(self, enabled):
        self.__selection_enabled = enabled
        if self.instance is not None:
            self.instance.setSelectionEnable(enabled)

    selection_enabled = property(lambda self: self.__selection_enabled, setSelectionEnabled)
