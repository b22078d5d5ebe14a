"""Stand-in contract for the file viewers: the list widget over the caller's list, the scrolling
label's pages and the on-screen keyboard, which takes text as the host's does."""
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


# steps: a remote key, ("type", text) on the box's keyboard, or ("wait", ms)
@pytest.mark.parametrize("steps,typed", [
    ([("type", "c d-9!")], "abc d-9!"),                            # letters, blanks, both levels
    ([("type", "xy"), "BACKSPACE", "BACKSPACE", "BACKSPACE"], "a"),  # Backspace edits, never leaves
    (["BACKSPACE"] * 3 + [("type", "z")], "z"),                    # nothing before the cursor: no-op
    (["REW", "NEXT", ("type", "c")], "ac"),                        # the cursor moves, NEXT deletes under it
    (["REW", "STOP", ("type", "x")], "xb"),
    (["OK", "RIGHT", "OK"], "abqw"),                               # the grid's marked key is typed
    (["YELLOW", "OK", "OK"], "abQq"),                              # shift holds for one character
    (["BLUE", "OK", "OK"], "abQQ"),                                # caps lock holds
    (["2", "2", ("wait", 1000)], "abb"),                           # the digits as on a phone
    (["2", "3", ("wait", 1000)], "abad"),
    (["2", "2", "BACKSPACE"], "ab"),                               # the chosen character typed, then deleted
    ([("type", "\u00e9")], "ab"),                                  # not on the grid: not typed
])
def test_the_keyboard_takes_text_as_the_hosts_does(host, steps, typed):
    got = []
    host.open_with_callback(got.append, VirtualKeyBoard, title="Edit Line", text="ab")
    for step in steps:
        if isinstance(step, str):
            host.press(step)
        elif step[0] == "type":
            host.type_text(step[1])
        else:
            host.advance(step[1])
    assert host.top()["text"].getText() == typed
    host.press("GREEN")
    assert got == [typed]


def test_the_keyboard_gives_characters_only_while_a_keyboard_screen_is_on_top(host):
    from enigma import _keyboard
    assert not _keyboard.ascii_mode()
    host.open(VirtualKeyBoard, title="Name")
    assert _keyboard.ascii_mode()
    over = host.open(Rows, ["a"])
    assert not _keyboard.ascii_mode()
    host.answer(None, Rows)
    assert _keyboard.ascii_mode() and over not in host.stack()
    host.press("EXIT")
    assert not _keyboard.ascii_mode()
