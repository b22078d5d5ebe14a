"""The scheduler's row list: row cells, the list's set-up and its walk over divider rows."""
import pytest

from enigma import eListbox, eListboxPythonMultiContent
from Screens.Screen import Screen

from cronfix import use_skin

TEXT = eListboxPythonMultiContent.TYPE_TEXT
PICTURE = eListboxPythonMultiContent.TYPE_PIXMAP_ALPHATEST


@pytest.mark.parametrize("skin,name,picture,cells", [
    ("Other", "Configure camcycle", "chip.png",
     [(PICTURE, 0, 0, 48, 48), (TEXT, 60, 10, 450, 38)]),
    ("Corvel", "Configure camcycle", "chip.png",
     [(PICTURE, 0, 0, 48, 48), (TEXT, 60, 5, 800, 38)]),
    ("Other", "---", "chip.png", [(PICTURE, 0, 22, 470, 4), (TEXT, 60, 10, 450, 38)]),
    ("Corvel", "---", "chip.png", [(PICTURE, 0, 22, 470, 4), (TEXT, 60, 5, 800, 38)]),
    ("Other", "No picture", "missing.png", [(TEXT, 60, 10, 450, 38)]),
    ("Other", "---", "missing.png", [(TEXT, 60, 10, 450, 38)]),
])
def test_simple_entry(host, cc, box, skin, name, picture, cells):
    use_skin(skin)
    row = cc.SimpleEntry(name, picture)
    assert isinstance(row, list) and row[0] == (name, picture)
    assert [c[:5] for c in row[1:]] == cells
    text = row[-1]
    assert (text[5], text[7]) == (0, name)
    if len(row) == 3:
        assert row[1][5].path == host.root.map("/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics/chip.png")


def test_simple_entry_reads_the_pictures_by_their_box_path(host, cc):
    """Without the panel's pictures at their place on the box, rows have no picture."""
    assert len(cc.SimpleEntry("x", "chip.png")) == 2


@pytest.mark.parametrize("skin,font", [("Corvel", 27), ("Other", 21)])
def test_list_set_up(host, cc, monkeypatch, skin, font):
    from Components.MenuList import MenuList
    use_skin(skin)
    assert cc.ExtrasList.__mro__[1:4] == (cc.MenuList, cc.HTMLComponent, cc.GUIComponent)
    assert cc.ExtrasList.GUI_WIDGET is eListbox

    def refuse(*a, **kw):
        raise AssertionError("the MenuList initialiser runs")
    monkeypatch.setattr(MenuList, "__init__", refuse)
    rows = [cc.SimpleEntry("a", "x.png")]
    lst = cc.ExtrasList(rows)
    assert lst.list is rows and lst.l.getCurrentSelection() is rows[0]
    assert (lst.l._fonts[0].family, lst.l._fonts[0].pointSize) == ("Regular", font)
    assert lst.l._item_height == 48
    assert (lst.onSelectionChanged, lst.enableWrapAround, lst.last) == ([], False, 0)


class Holder(Screen):
    skin = """<screen name="Holder" size="700,400"><widget name="menu" size="650,300"/></screen>"""

    def __init__(self, session, rows, wrap):
        Screen.__init__(self, session)
        self["menu"] = self.extras(rows, wrap)
        self.seen = []
        self["menu"].onSelectionChanged.append(lambda: self.seen.append(self["menu"].getSelectionIndex()))

    @staticmethod
    def extras(rows, wrap):
        from Plugins.Extensions.tManager.camcycle import ExtrasList, SimpleEntry
        entries = [SimpleEntry(name, "chip.png") for name in rows]
        return ExtrasList(entries, wrap) if wrap is not None else ExtrasList(entries)


def holder(host, rows, wrap=None):
    use_skin("Other")
    return host.open(Holder, rows, wrap)


def test_the_list_attaches_to_the_native_widget(host, cc):
    h = holder(host, ["a", "b"])
    lst = h["menu"]
    assert lst.instance._content is lst.l
    assert lst.selectionChanged in lst.instance.selectionChanged.get()
    assert lst.instance._wrap is False
    h2 = holder(host, ["a", "b"], True)
    assert h2["menu"].instance._wrap is True
    host.press("UP")
    assert h2["menu"].getSelectedIndex() == 1


@pytest.mark.parametrize("rows,start,keys,end,seen", [
    (["a", "---", "b"], 0, ["DOWN"], 2, [2]),
    (["a", "---", "b"], 2, ["UP"], 0, [0]),
    (["a", "---", "---", "b"], 0, ["DOWN"], 3, [3]),
    (["a", "---", "---", "b"], 3, ["UP"], 0, [0]),
    (["a", "b", "---", "c"], 0, ["DOWN", "DOWN", "UP"], 1, [1, 3, 1]),
    (["a", "---"], 0, ["DOWN"], 1, []),                  # a divider at the end: the walk stops
    (["---", "a"], 1, ["UP"], 0, []),
], ids=["down", "up", "two_down", "two_up", "back_and_forth", "end", "top"])
def test_the_selection_passes_over_dividers(host, cc, rows, start, keys, end, seen):
    h = holder(host, rows)
    lst = h["menu"]
    lst.instance.moveSelectionTo(start)
    lst.last = start
    h.seen.clear()
    for k in keys:
        host.press(k)
    assert (lst.getSelectionIndex(), lst.last, h.seen) == (end, end, seen)


def test_a_divider_at_the_last_index_counts_as_moving_down(host, cc):
    h = holder(host, ["---", "a", "b"])
    lst = h["menu"]
    lst.selectionChanged()                       # the first notice, on the first row
    assert (lst.getSelectionIndex(), lst.last, h.seen) == (1, 1, [1])


@pytest.mark.parametrize("rows,wrap", [(["---"], True), (["---", "---", "---"], True),
                                       (["---", "---"], False)])
def test_dividers_only_end_after_one_pass(host, cc, rows, wrap):
    h = holder(host, rows, wrap)
    lst = h["menu"]
    lst.selectionChanged()
    host.press("DOWN")
    assert h.seen == [] and lst.last == lst.getSelectionIndex()


def test_with_wrap_around_the_direction_follows_the_index(host, cc):
    """The way on is judged by the index alone: wrapping up from the first row onto a divider
    at the end counts as moving down, so the walk comes back to the first row."""
    h = holder(host, ["a", "b", "---"], True)
    lst = h["menu"]
    host.press("UP")
    assert (lst.getSelectionIndex(), h.seen) == (0, [0])
    host.press("DOWN")
    host.press("DOWN")             # b -> the divider -> round to a
    assert (lst.getSelectionIndex(), h.seen) == (0, [0, 1, 0])


@pytest.mark.parametrize("row", [[5], [None], [], "x"], ids=["number", "none", "empty", "text"])
def test_rows_that_cannot_be_tested_are_taken_as_they_are(host, cc, row):
    h = holder(host, ["a", "b"])
    lst = h["menu"]
    lst.list[1] = row
    host.press("DOWN")
    assert (lst.getSelectionIndex(), lst.last, h.seen) == (1, 1, [1])
