"""Text widget that pages through its text: a page is the widget's height in text rows."""
from enigma import eLabel

from Components.GUIComponent import GUIComponent
from hostsim import core, metrics


class ScrollLabel(GUIComponent):
    GUI_WIDGET = eLabel

    def __init__(self, text=""):
        GUIComponent.__init__(self)
        self.message = text
        self.offset = 0       # first shown row

    def postWidgetCreate(self, instance):
        instance.setText(self.message or "")

    def _rows(self):
        inst = self.instance
        size = inst._font_size if inst is not None else 20
        width = inst._size[0] if inst is not None else 0
        return metrics.rows(self.message or "", size, width, True), size

    def _page(self):
        if self.instance is None:
            return 1
        rows, size = self._rows()
        return max(1, self.instance._size[1] // metrics.line_height(size))

    def _last_offset(self):
        rows, _ = self._rows()
        return max(0, len(rows) - self._page())

    def setText(self, text, showBottom=False):
        if not isinstance(text, str):
            # the host hands the text to the native label, which takes a string only
            raise TypeError(f"ScrollLabel.setText expects a string, got {type(text).__name__}")
        self.message = text
        self.offset = self._last_offset() if showBottom else 0
        if self.instance is not None:
            self.instance.setText(self.message)
        else:
            core.check_thread("ScrollLabel.setText")

    def appendText(self, text, showBottom=True):
        self.setText((self.message or "") + text, showBottom)

    def getText(self):
        return self.message

    def pageUp(self):
        self.offset = max(0, self.offset - self._page())

    def pageDown(self):
        self.offset = min(self._last_offset(), self.offset + self._page())

    def homePage(self):
        self.offset = 0

    def endPage(self):
        self.offset = self._last_offset()

    lastPage = endPage

    def isAtLastPage(self):
        return self.offset >= self._last_offset()

    def moveTop(self):
        self.homePage()

    def moveBottom(self):
        self.endPage()
