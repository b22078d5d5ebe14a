# List widget of the package's own components (the pane, the popup list): rows of
# (display text, data) in a host string content, shown by the host's native list. Moves go
# through the native list once the skin has made it, and through the content's cursor before.
from Components.GUIComponent import GUIComponent
from enigma import eListbox, eListboxPythonStringContent


class ListWidget(GUIComponent):
    GUI_WIDGET = eListbox

    def __init__(self, rows=None, enableWrapAround=False):
        GUIComponent.__init__(self)
        self.list = rows if rows is not None else []
        self.enableWrapAround = enableWrapAround
        self.selection_enabled = True
        self.l = eListboxPythonStringContent()
        self.l.setList(self.list)
        self.onSelectionChanged = []

    def postWidgetCreate(self, instance):
        instance.setContent(self.l)
        instance.setWrapAround(self.enableWrapAround)
        instance.setSelectionEnable(self.selection_enabled)
        instance.selectionChanged.append(self.selectionChanged)

    def preWidgetRemove(self, instance):
        try:
            instance.selectionChanged.remove(self.selectionChanged)
        except ValueError:
            pass

    def selectionChanged(self):
        for fn in list(self.onSelectionChanged):
            fn()

    # rows
    def setList(self, rows):
        self.list = rows
        self.l.setList(rows)

    def getCurrent(self):
        return self.l.getCurrentSelection()

    def getSelectionIndex(self):
        return self.l.getCurrentSelectionIndex()

    getSelectedIndex = getSelectionIndex

    def count(self):
        return len(self.list)

    # moves
    def moveToIndex(self, index):
        if self.instance is not None:
            self.instance.moveSelectionTo(index)
        else:
            n = len(self.list)
            self.l._index = max(0, min(int(index), n - 1)) if n else 0

    def _move(self, direction):
        if self.instance is not None:
            self.instance.moveSelection(direction)
            return
        n = len(self.list)
        if not n:
            return
        i = self.getSelectionIndex()
        step = {eListbox.moveUp: -1, eListbox.moveDown: 1,
                eListbox.pageUp: -10, eListbox.pageDown: 10}[direction]
        j = i + step
        if j < 0:
            j = n - 1 if (self.enableWrapAround and i == 0) else 0
        elif j >= n:
            j = 0 if (self.enableWrapAround and i == n - 1) else n - 1
        self.moveToIndex(j)

    def up(self):
        self._move(eListbox.moveUp)

    def down(self):
        self._move(eListbox.moveDown)

    def pageUp(self):
        self._move(eListbox.pageUp)

    def pageDown(self):
        self._move(eListbox.pageDown)

    def selectionEnabled(self, enabled):
        self.selection_enabled = bool(enabled)
        if self.instance is not None:
            self.instance.setSelectionEnable(enabled)

    # drawing
    def rowTexts(self):
        return [row[0] if isinstance(row, (tuple, list)) else str(row) for row in self.list]

    def pageSize(self):
        if self.instance is None:
            return 10
        return max(1, self.instance.size().height() // (self.l.getItemSize().height() or 30))

    def visibleRows(self):
        """Texts of the page that holds the selection, and the selection's place among them."""
        index, page = self.getSelectionIndex(), self.pageSize()
        first = index - index % page
        return self.rowTexts()[first:first + page], index - first
