"""Native lists: the list widget and its content objects."""
import weakref

from hostsim import core
from hostsim import keys

from enigma._geometry import eSize
from enigma._signals import Signal, emit
from enigma._widgets import eWidget


class _Content:
    """List content: keeps the caller's list object and the cursor of lists without a widget."""

    def __init__(self):
        self._list = []
        self._index = 0
        self._item_height = None
        self._listbox = None
        self._fonts = {}

    def setList(self, lst):
        core.check_thread("setList")
        self._list = lst
        self._clamp()
        box = self._listbox() if self._listbox else None
        if box is not None:
            self._paint()
            emit(box.selectionChanged.get(), where="selectionChanged callback")

    def _paint(self):
        """The rows the list draws: only a text list's, whose rows the host converts itself."""

    def _clamp(self):
        n = len(self._list) if self._list is not None else 0
        self._index = max(0, min(self._index, n - 1)) if n else 0

    def _count(self):
        return len(self._list) if self._list is not None else 0

    def getCurrentSelection(self):
        if not self._count():
            return None
        self._clamp()
        return self._list[self._index]

    def getCurrentSelectionIndex(self):
        self._clamp()
        return self._index

    def setItemHeight(self, h):
        self._item_height = int(h)

    def _row_height(self):
        box = self._listbox() if self._listbox else None
        if box is not None and box._item_height:
            return box._item_height
        return self._item_height or 30

    def getItemSize(self):
        box = self._listbox() if self._listbox else None
        width = box._size[0] if box is not None else 0
        return eSize(width, self._row_height())

    def setFont(self, index, font):
        self._fonts[index] = font

    def invalidateEntry(self, index):
        pass

    def invalidate(self):
        pass

    def size(self):
        return self._count()


class eListboxPythonStringContent(_Content):
    def _paint(self):
        """The page of rows around the selection, as the host's list draws them: each text
        converted to UTF-8 (a row that cannot be is a crash, as on the receiver)."""
        box = self._listbox() if self._listbox else None
        if box is None or not self._list:
            return
        page = box._page()
        top = self._index - self._index % page
        for row in self._list[top:top + page]:
            text = row[0] if isinstance(row, tuple) and row else row
            if isinstance(text, str) and not core.encodable(text):
                core.unpaintable_row("eListboxPythonStringContent.paint", text)


class eListboxPythonConfigContent(_Content):
    def setSeperation(self, value):
        pass

    def setSlider(self, value):
        pass


class eListboxPythonMultiContent(_Content):
    TYPE_TEXT, TYPE_PROGRESS, TYPE_PIXMAP, TYPE_PIXMAP_ALPHATEST, TYPE_PIXMAP_ALPHABLEND, \
        TYPE_PROGRESS_PIXMAP = range(6)

    def setBuildFunc(self, fn):
        self._build = fn

    def setTemplate(self, tpl):
        self._template = tpl


class eListbox(eWidget):
    moveUp, moveDown, moveTop, moveEnd, pageUp, pageDown, justCheck = 0, 1, 2, 3, 4, 5, 6

    def __init__(self, parent=None):
        super().__init__(parent)
        self._content = None
        self._wrap = False
        self._selection_enabled = True
        self._item_height = None
        self.selectionChanged = Signal("eListbox.selectionChanged")
        # The native list binds its own key context, as the host's eListbox does: created by
        # the skin engine before the screen's maps are begun, it comes first among priority 0.
        self.prio = 0
        self.contexts = ["ListboxActions"]
        self.native = True
        self._native_keys = False
        self.allowNativeKeys(True)

    def allowNativeKeys(self, allow):
        """The list's own keys on or off; on again, its binding goes behind the others of its
        priority."""
        allow = bool(allow)
        if allow != self._native_keys:
            keys.bind(self) if allow else keys.unbind(self)
            self._native_keys = allow

    def setContent(self, content):
        self._content = content
        if content is not None:
            content._listbox = weakref.ref(self)
            content._paint()

    def _hs_remove(self):
        self.allowNativeKeys(False)

    def _hs_shown(self):
        w = self
        while w is not None:
            if not w._visible:
                return False
            w = w._parent
        return True

    def _hs_takes_keys(self):
        return self._hs_shown()

    # ListboxActions of both families; the host's lists here are vertical: "item" moves a row,
    # "page" a page
    _MOVES = {"prevItemPage": moveUp, "nextItemPage": moveDown, "prevPageItem": pageUp, "nextPageItem": pageDown,
              "prevPage": pageUp, "nextPage": pageDown, "prevItem": moveUp, "nextItem": moveDown,
              "moveStart": moveTop, "moveStartTop": moveTop, "moveUp": moveUp, "moveDown": moveDown,
              "moveTop": moveTop, "moveEnd": moveEnd, "pageUp": pageUp, "pageDown": pageDown,
              "justCheck": justCheck}

    def action(self, context, action):
        """ListboxActions, as the host's list: a visible list takes the key and moves, its
        selection shown or not, with rows or none."""
        if not self._hs_takes_keys():
            return 0
        self.moveSelection(self._MOVES[action])
        return 1

    def setWrapAround(self, value):
        self._wrap = bool(value)

    def setSelectionEnable(self, value):
        self._selection_enabled = bool(value)

    def setItemHeight(self, h):
        self._item_height = int(h)

    def setScrollbarMode(self, mode):
        pass

    def getCurrentIndex(self):
        return self._content.getCurrentSelectionIndex() if self._content else 0

    def _page(self):
        rh = self._content._row_height() if self._content else 30
        return max(1, self._size[1] // rh) if rh else 1

    def moveSelectionTo(self, index):
        core.check_thread("eListbox.moveSelectionTo")
        c = self._content
        if c is None:
            return
        n = c._count()
        before = c.getCurrentSelectionIndex()
        c._index = max(0, min(int(index), n - 1)) if n else 0
        self._changed(before)

    def moveSelection(self, direction):
        core.check_thread("eListbox.moveSelection")
        c = self._content
        if c is None or direction == self.justCheck:
            return
        n = c._count()
        if not n:
            return
        i = c.getCurrentSelectionIndex()
        if direction == self.moveUp:
            j = i - 1
            j = (n - 1 if self._wrap else 0) if j < 0 else j
        elif direction == self.moveDown:
            j = i + 1
            j = (0 if self._wrap else n - 1) if j >= n else j
        elif direction == self.pageUp:
            j = i - self._page()
            j = (n - 1 if self._wrap and i == 0 else 0) if j < 0 else j
        elif direction == self.pageDown:
            j = i + self._page()
            j = (0 if self._wrap and i == n - 1 else n - 1) if j >= n else j
        elif direction == self.moveTop:
            j = 0
        elif direction == self.moveEnd:
            j = n - 1
        else:
            return
        c._index = j
        self._changed(i)

    def _changed(self, before):
        """The host notifies only when the selection really moved (a move at an end of a list
        without wrap-around stays silent)."""
        if self._content.getCurrentSelectionIndex() != before:
            self._content._paint()
            emit(self.selectionChanged.get(), where="selectionChanged callback")
