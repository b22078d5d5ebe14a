"""Key dispatch: binding, priorities, the keymap's contexts, handler results, native lists."""
import pytest

from Components.ActionMap import ActionMap, NumberActionMap
from Components.MenuList import MenuList
from Screens.Screen import Screen


def bound(*maps):
    for m in maps:
        m.execBegin()
    return maps


@pytest.fixture
def maps():
    made = []
    yield made
    for m in made:
        m.destroy()


def make(maps, log, name, contexts, actions, prio=0, cls=ActionMap):
    m = cls(contexts, {a: (lambda a=a, r=r: log.append((name, a)) or r) for a, r in actions.items()}, prio)
    maps.append(m)
    m.execBegin()
    return m


@pytest.mark.parametrize("result,goes_on", [
    (None, False), (1, False), (True, False), (-1, False),
    (0, True), (False, True), ("text", True), ((1,), True),
])
def test_handler_result_decides_whether_the_key_goes_on(host, maps, result, goes_on):
    log = []
    make(maps, log, "front", ["OkCancelActions"], {"ok": result}, prio=-1)
    make(maps, log, "back", ["OkCancelActions"], {"ok": None}, prio=0)
    host.press("OK")
    assert log == ([("front", "ok"), ("back", "ok")] if goes_on else [("front", "ok")])


def test_priority_binding_order_and_enable(host, maps):
    log = []
    a = make(maps, log, "a", [], {"ok": 0}, prio=0)
    b = make(maps, log, "b", [], {"ok": 0}, prio=0)
    make(maps, log, "c", [], {"ok": 0}, prio=-2)
    host.press("OK")
    assert [n for n, _ in log] == ["c", "a", "b"]
    a.execEnd()
    a.execBegin()                      # bound again: behind b
    b.setEnabled(False)
    del log[:]
    host.press("OK")
    assert [n for n, _ in log] == ["c", "a"]
    a.execEnd()
    a.execEnd()                        # idempotent
    del log[:]
    host.press("OK")
    assert [n for n, _ in log] == ["c"]


@pytest.mark.parametrize("key,contexts,expected", [
    ("RED", ["OkCancelActions"], []),
    ("RED", ["ColorActions"], ["red"]),
    ("GREEN", ["SetupActions"], ["save"]),
    ("GREEN", ["ColorActions", "SetupActions"], ["green"]),
    ("EXIT", ["OkCancelActions"], ["cancel"]),
    ("CH+", [], ["nextBouquet"]),
    ("PAGE-", [], ["pageDown"]),
])
def test_keymap_contexts(host, maps, key, contexts, expected):
    log = []
    make(maps, log, "m", contexts, {a: None for a in ("red", "green", "save", "cancel", "back",
                                                      "nextBouquet", "chplus", "pageDown")})
    host.press(key)
    assert [a for _, a in log] == expected


def test_long_press_send_digits_and_errors(host, maps):
    log = []
    make(maps, log, "m", [], {"upRepeated": None, "leavePlayer": None})
    got = []
    n = NumberActionMap([], {"5": got.append, "ok": lambda: 1 / 0}, -1)
    maps.append(n)
    n.execBegin()
    host.press("UP", long=True)
    host.send("leavePlayer")
    host.press("5")
    assert log == [("m", "upRepeated"), ("m", "leavePlayer")] and got == [5]
    assert host.press("OK") is n                       # an error counts as handled
    assert len(host.take_errors()) == 1
    with pytest.raises(KeyError):
        host.press("NOSUCHKEY")


class ListScreen(Screen):
    skin = """<screen name="ListScreen" size="400,300">
        <widget name="menu" position="0,0" size="400,90" itemHeight="30"/></screen>"""

    def __init__(self, session, rows):
        Screen.__init__(self, session)
        self["menu"] = MenuList(rows, enableWrapAround=False)


def test_unhandled_directions_move_the_top_screens_list(host):
    rows = [str(i) for i in range(8)]
    s = host.open(ListScreen, rows)
    menu = s["menu"]
    moves = [("DOWN", 1), ("RIGHT", 4), ("RIGHT", 7), ("DOWN", 7), ("LEFT", 4), ("UP", 3)]
    for key, index in moves:
        host.press(key)
        assert menu.getSelectionIndex() == index, key
    rows.append("8")                                  # the caller's list object is read live
    menu.moveToIndex(99)
    assert menu.getCurrent() == "8"
    menu.selectionEnabled(0)
    host.press("UP")
    assert menu.getSelectionIndex() == 8
    assert host.events("key")[0].handled_by == "ListScreen.menu (list)"
    host.answer(None)


def test_menu_list_without_a_widget_moves_its_own_cursor():
    m = MenuList(["a", "b", "c"], enableWrapAround=True)
    m.up()
    assert m.getCurrent() == "c" and m.getSelectedIndex() == 2
    m.down()
    assert m.getSelectionIndex() == 0
    assert MenuList([]).getCurrent() is None


def test_list_subclass_that_wires_its_own_widget(host):
    from enigma import eListbox, eListboxPythonMultiContent
    from Components.GUIComponent import GUIComponent

    class Extras(MenuList):                      # runs only GUIComponent.__init__
        GUI_WIDGET = eListbox

        def __init__(self, rows):
            GUIComponent.__init__(self)
            self.l = eListboxPythonMultiContent()
            self.l.setList(rows)

        def postWidgetCreate(self, instance):
            instance.setContent(self.l)

    class S(Screen):
        skin = """<screen name="S" size="100,100"><widget name="x" size="100,90"/></screen>"""

        def __init__(self, session):
            Screen.__init__(self, session)
            self["x"] = Extras([("a",), ("b",), ("c",)])
    bare = Extras([1, 2])
    bare.down()
    assert bare.getSelectionIndex() == 1
    s = host.open(S)
    s["x"].down()
    s["x"].down()
    assert (s["x"].getSelectionIndex(), s["x"].getSelectedIndex(), s["x"].getCurrent()) == (2, 2, ("c",))
    host.press("UP")
    assert s["x"].getCurrent() == ("b",)
    host.answer(None)
