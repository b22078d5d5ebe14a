"""The keys of a list act on the list that has the focus, on both families' keymaps: the panel's
map takes every key the lists' own binding would take (the first visible list, the category list,
whichever has the focus)."""
import pytest

from panelfix import ids, to_category, to_row

START = 4                     # the detail row the tests start on, of Software Manager's nine


@pytest.fixture(params=["receiver", "common"])
def family(request, host):
    host.use_keymap(request.param)
    return request.param


def press(host, key, how):
    {"press": host.press, "long": lambda k: host.press(k, long=True), "hold": host.hold}[how](key)


def page(panel, which):
    return panel[which]._page()


# key, how it is pressed, where the focused list ends from row `start` of `rows`, with a page of `p`
MOVES = [
    ("FF", "press", lambda start, rows, p: rows - 1), ("END", "press", lambda start, rows, p: rows - 1),
    ("REW", "press", lambda start, rows, p: 0), ("HOME", "press", lambda start, rows, p: 0),
    ("END", "hold", lambda start, rows, p: rows - 1), ("HOME", "hold", lambda start, rows, p: 0),
    ("CH-", "press", lambda start, rows, p: min(start + p, rows - 1)),
    ("CH+", "press", lambda start, rows, p: max(start - p, 0)),
    ("PAGE-", "press", lambda start, rows, p: min(start + p, rows - 1)),
    ("PAGE+", "press", lambda start, rows, p: max(start - p, 0)),
    ("DOWN", "long", lambda start, rows, p: start + 2), ("UP", "long", lambda start, rows, p: start - 2),
    ("DOWN", "hold", lambda start, rows, p: start + 2),
]


@pytest.mark.parametrize("key,how,end", MOVES)
def test_a_list_key_in_the_detail_list_moves_it_alone(host, family, panel, key, how, end):
    to_row(host, panel, "ID_software", "ID_localinstall")
    assert panel["extraList"].index == START + 1
    panel["extraList"].index = START
    rows = ids(panel)
    press(host, key, how)
    assert panel["extraList"].index == end(START, len(rows), page(panel, "extraList"))
    assert panel["mainList"].index == 1 and panel.indexLeft == 1
    assert ids(panel) == rows and panel.selectedList is panel["extraList"]
    assert panel["description"].getText() == panel["extraList"].getCurrent()[2]


@pytest.mark.parametrize("key,how,end", MOVES)
def test_a_list_key_in_the_category_list_moves_it_and_rebuilds_the_rows(host, family, panel, key, how, end):
    to_category(host, panel, "ID_osdgui")
    start = panel["mainList"].index
    press(host, key, how)
    index = end(start, 8, page(panel, "mainList"))
    assert panel["mainList"].index == index and panel.indexLeft == index
    assert panel.selectedList is panel["mainList"]
    shown = ids(panel)
    getattr(panel, panel.mainList[index][3])()        # the category's rows, built anew
    assert ids(panel) == shown
