"""Text widget that pages through its text: a page is the widget's height in text rows."""
from enigma import eLabel

from Components.GUIComponent import GUIComponent
from hostsim import core, metrics
from hostsim.rendering import drawn


class ScrollLabel(GUIComponent):
    GUI_WIDGET = eLabel

    def __init__(self, text=""):
        GUIComponent.__init__(self)
        self.message = text
        self.offset = 0       # first shown row

    def postWidgetCreate(self, instance):
        # Both host families trim the widget to whole lines of its font (and a sixth of a line
        # below them), so no line of a page is cut.
        height = metrics.line_height(instance._font_size)
        instance._size = (instance._size[0], instance._size[1] // height * height + height // 6)
        instance.setText(self.message or "")

    def _measure(self):
        inst = self.instance
        size = inst._font_size if inst is not None else 20
        width = inst._size[0] if inst is not None else 0
        return size, width

    def _rows(self):
        size, width = self._measure()
        text = self.message or ""
        cache = self.__dict__.get("_row_cache")
        if cache is None or cache[0] is not text or cache[1] != (size, width):
            cut = text.rfind("\n")
            rows = metrics.rows(drawn(text[:cut]), size, width, True) if cut >= 0 else []
            head = len(rows)
            rows += metrics.rows(drawn(text[cut + 1:]), size, width, True)
            cache = self._row_cache = [text, (size, width), rows, head]
        return cache[2], size

    def _appended_rows(self, old, new):
        """Rows of `new` (= `old` + more) from those of `old`: only its last line is broken
        again, so a console that appends its output stays linear in the output."""
        cache = self.__dict__.get("_row_cache")
        if cache is None or cache[0] is not old or cache[1] != self._measure():
            return
        size, width = cache[1]
        rows, head = cache[2], cache[3]
        tail = new[old.rfind("\n") + 1:]
        del rows[head:]
        cut = tail.rfind("\n")
        if cut >= 0:
            rows += metrics.rows(drawn(tail[:cut]), size, width, True)
            head = len(rows)
            tail = tail[cut + 1:]
        rows += metrics.rows(drawn(tail), size, width, True)
        cache[0], cache[3] = new, head

    def _page(self):
        if self.instance is None:
            return 1
        size, _ = self._measure()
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
        old = self.message or ""
        new = old + text
        self._appended_rows(old, new)
        self.setText(new, showBottom)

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
    firstPage = homePage                      # the receiver's family's name

    def isAtLastPage(self):
        return self.offset >= self._last_offset()

    def moveTop(self):
        self.homePage()

    def moveBottom(self):
        self.endPage()
