# List widget of the package's own components (the pane, the popup list, the player's list):
# the host's MenuList with rows of (display text, data), a selection switch that also holds
# before layout, and the texts that a drawing of the list needs.
from Components.MenuList import MenuList


class ListWidget(MenuList):
    def __init__(self, rows=None, enableWrapAround=False):
        MenuList.__init__(self, rows if rows is not None else [], enableWrapAround)
        self.selection_enabled = True

    def postWidgetCreate(self, instance):
        MenuList.postWidgetCreate(self, instance)
        instance.setSelectionEnable(self.selection_enabled)

    def selectionEnabled(self, enabled):
        self.selection_enabled = bool(enabled)
        MenuList.selectionEnabled(self, enabled)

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
