"""Stand-in contract for the file viewers: the list widget over the caller's list, the scrolling
label's pages and the on-screen keyboard's keys."""
import pytest

from Components.MenuList import MenuList
from Components.ScrollLabel import ScrollLabel
from Screens.Screen import Screen
from Screens.VirtualKeyBoard import VirtualKeyBoard


class Rows(Screen):
    skin = """<screen name="Rows" size="600,400">
        <widget name="list" position="0,0" size="600,120" itemHeight="40"/>
        <widget name="text" position="0,200" size="600,120" font="Regular;20"/></screen>"""

    def __init__(self, session, rows, text=""):
        Screen.__init__(self, session)
        self["list"] = MenuList(rows)
        self["text"] = ScrollLabel(text)


def test_menu_list_shows_the_callers_list_changed_in_place(host):
    rows = ["a\n", "b\n", "c\n"]
    s = host.open(Rows, rows)
    menu = s["list"]
    host.press("DOWN")
    host.press("DOWN")
    assert menu.getSelectionIndex() == menu.getSelectedIndex() == 2
    rows.insert(0, "new\n")                     # an insert in place is seen at once
    assert menu.getCurrent() == "b\n" and menu.list is rows
    del rows[2:]                                # a removal past the selection clamps it
    menu.setList(rows)
    assert menu.getSelectedIndex() == 1 and menu.getCurrent() == "a\n"
    host.answer(None)


def test_scroll_label_pages_by_its_height(host):
    text = "\n".join("line %d" % i for i in range(12))
    s = host.open(Rows, [], text)
    label = s["text"]
    # 120 pixels of 24-pixel rows: five rows a page; twelve rows end at offset seven
    for move, offset in [("pageDown", 5), ("pageDown", 7), ("pageDown", 7), ("pageUp", 2), ("pageUp", 0)]:
        getattr(label, move)()
        assert label.offset == offset, move
    label.pageDown()
    label.setText("short")
    assert label.offset == 0 and label.isAtLastPage()
    with pytest.raises(TypeError):
        label.setText(None)
    host.answer(None)


def test_keyboard_keys_edit_the_text(host):
    got = []
    host.open_with_callback(got.append, VirtualKeyBoard, title="Edit Line", text="ab")
    for key in ("RED", "4", "2"):
        host.press(key)
    assert host.top()["text"].getText() == "a42"
    host.press("OK")
    assert got == ["a42"]
