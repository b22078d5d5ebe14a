# Popup list hosted by the file manager's screens: rows of (text, action id[, third field]),
# a mark moved by UP and DOWN, and the marked row read back with response().
from Components.ActionMap import ActionMap
from Screens.Screen import Screen
from enigma import ePoint, eSize, getDesktop

from ._listbox import ListWidget
from ._outside import record

FONT_SIZE = 28
_ADVANCE = (FONT_SIZE + 1) // 2
_PADDING = 40


class KIVpopUpMenu(Screen):
    skin = """
    <screen name="KIVpopUpMenu" position="center,center" size="600,420" flags="wfNoBorder">
        <widget name="menu" position="0,0" size="600,420" itemHeight="60" font="Regular;%d" />
    </screen>""" % FONT_SIZE

    def __init__(self, session):
        Screen.__init__(self, session)
        self.Shown = False
        self.text_in_rows = []
        self.geometry = None        # (x, y, width, height) of the last start
        self["menu"] = ListWidget([], enableWrapAround=True)
        self["actions"] = ActionMap(["OkCancelActions", "DirectionActions"],
                                    {"up": self.up, "down": self.down}, -1)

    def start(self, rows=1, text_in_rows=[], height=60, width=0, pos_left=0, pos_top=0,
              width_offset=0):
        record("popup", "start", rows=rows, text_in_rows=list(text_in_rows), height=height,
               width=width, pos_left=pos_left, pos_top=pos_top, width_offset=width_offset)
        self.text_in_rows = list(text_in_rows)
        menu = self["menu"]
        menu.setList([(self._text(row), row) for row in self.text_in_rows])
        menu.moveToIndex(0)
        self._place(max(len(self.text_in_rows), 1), height, width, pos_left, pos_top, width_offset)
        self.Shown = True
        self.show()

    def stop(self):
        record("popup", "stop")
        self.Shown = False
        self.hide()

    def response(self):
        row = self["menu"].getCurrent()
        data = row[1] if row else ()
        if not isinstance(data, (tuple, list)):
            data = (data,)
        fields = ["" if f is None else str(f) for f in data[:3]]
        return tuple(fields + [""] * (3 - len(fields)))

    def up(self):
        self["menu"].up()

    def down(self):
        self["menu"].down()

    @staticmethod
    def _text(row):
        return str(row[0]) if isinstance(row, (tuple, list)) and row else str(row)

    def _place(self, count, height, width, pos_left, pos_top, width_offset):
        try:
            item = int(height)
        except (TypeError, ValueError):
            item = 60
        if width == "auto" or not width:
            longest = max([len(self._text(r)) for r in self.text_in_rows] or [0])
            w = longest * _ADVANCE + _PADDING
        else:
            w = int(width)
        w += int(width_offset or 0)
        h = count * item
        desk = getDesktop(0).size()
        x = (desk.width() - w) // 2 if pos_left == "center" else int(pos_left)
        y = (desk.height() - h) // 2 if pos_top == "center" else int(pos_top)
        menu = self["menu"]
        menu.l.setItemHeight(item)
        if self.instance is not None:
            self.instance.resize(eSize(w, h))
            self.instance.move(ePoint(x, y))
        if menu.instance is not None:
            menu.instance.resize(eSize(w, h))
            menu.instance.move(ePoint(0, 0))
        self.geometry = (x, y, w, h)
