"""Key dispatch: the keymap per context, bindings by priority, handler results, crashes, native
lists."""
import pytest

import hostsim
from Components.ActionMap import ActionMap, NumberActionMap
from Components.MenuList import MenuList
from Screens.Screen import Screen


@pytest.fixture
def maps():
    made = []
    yield made
    for m in made:
        m.execEnd()


def make(maps, log, name, contexts, actions, prio=0, cls=ActionMap):
    """A begun map whose handlers log (name, action) and give the result named in `actions`."""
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


ALL = ("ok", "cancel", "back", "red", "green", "save", "nextBouquet", "pageDown", "5",
       "info", "up", "nextService", "shiftDown", "seekFwd", "seekBack", "seekBackManual", "SeekbarFwd",
       "unPauseService", "menu", "leavePlayerOnExit")


@pytest.mark.parametrize("key,how,contexts,expected", [
    ("RED", "press", ["SetupActions", "ColorActions"], ["cancel", "red"]),
    ("RED", "press", ["ColorActions", "SetupActions"], ["cancel", "red"]),     # the press comes first
    ("RED", "press", ["OkCancelActions", "DirectionActions"], []),
    ("GREEN", "press", ["SetupActions", "ColorActions"], ["save", "green"]),
    ("OK", "press", ["OkCancelActions", "WizardActions", "SetupActions", "MsgBoxActions", "ColorActions"],
     ["ok"] * 4),
    ("EXIT", "press", ["OkCancelActions", "WizardActions", "MoviePlayerActions"],
     ["back", "leavePlayerOnExit", "cancel"]),
    ("CH+", "press", ["EPGSelectActions", "MediaPlayerActions"], ["nextService", "nextBouquet"]),
    ("NEXT", "press", ["DirectionActions", "EPGSelectActions"], ["shiftDown", "nextBouquet"]),
    ("PAGE-", "press", ["KeyboardInputActions"], ["pageDown"]),
    ("5", "press", ["NumberActions", "SetupActions", "OkCancelActions"], ["5", "5"]),
    ("INFO", "press", ["OkCancelActions", "EPGSelectActions"], ["info"]),
    ("MENU", "press", ["MenuActions", "SetupActions"], ["menu", "menu"]),
    ("UP", "press", ["DirectionActions", "WizardActions"], ["up", "up"]),      # nothing on the break
    ("UP", "repeat", ["DirectionActions"], ["up", "up"]),                  # make and repeat
    ("UP", "hold", ["DirectionActions"], ["up", "up"]),                     # make and repeat
    ("UP", "press", ["OkCancelActions", "ColorActions"], []),
    # the receiver's family: the seek context takes the sides and FF/REW on release and long press
    ("FF", "press", ["InfobarSeekActions"], ["seekFwd"]),
    ("FF", "hold", ["InfobarSeekActions"], ["SeekbarFwd"]),
    ("LEFT", "press", ["DirectionActions", "InfobarSeekActions"], ["seekBack"]),
    ("LEFT", "hold", ["InfobarSeekActions"], ["seekBackManual"]),
    ("OK", "press", ["InfobarSeekActions", "OkCancelActions"], ["unPauseService", "ok"]),
])
def test_a_key_gives_each_context_its_own_action(host, maps, key, how, contexts, expected):
    log = []
    make(maps, log, "m", contexts, {a: 0 for a in ALL})      # 0: the key goes on to every context
    {"press": host.press, "repeat": lambda k: host.press(k, long=True), "hold": host.hold}[how](key)
    assert [a for _, a in log] == expected


# The common family's keymap, where it differs from the receiver's in contexts our maps use.
@pytest.mark.parametrize("key,how,contexts,expected", [
    ("UP", "repeat", ["DirectionActions"], ["up", "upRepeated", "upUp"]),
    ("UP", "repeat", ["NavigationActions", "WizardActions"], ["up", "up", "up", "up"]),
    ("EXIT", "press", ["OkCancelActions", "WizardActions"], ["cancel", "back"]),
    ("RED", "press", ["ColorActions", "SetupActions"], ["red", "cancel"]),
    ("CH+", "press", ["EPGSelectActions", "KeyboardInputActions", "NavigationActions"],
     ["nextBouquet", "pageUp", "pageUp"]),
    ("FF", "press", ["EPGSelectActions", "NavigationActions", "InfobarSeekActions"],
     ["nextDay", "last", "bottom", "seekFwd"]),
    ("INFO", "press", ["EPGSelectActions", "WizardActions"], ["info"]),
    ("INFO", "hold", ["EPGSelectActions"], ["info"]),
    ("HOME", "repeat", ["NavigationActions", "KeyboardInputActions"], ["top", "home", "home"]),
    ("NEXT", "press", ["DirectionActions", "EPGSelectActions"], ["moveDown", "nextService"]),
])
def test_the_common_familys_keymap_on_request(host, maps, key, how, contexts, expected):
    host.use_keymap("common")
    log = []
    make(maps, log, "m", contexts, {a: 0 for a in set(expected)})
    {"press": host.press, "repeat": lambda k: host.press(k, long=True), "hold": host.hold}[how](key)
    assert [a for _, a in log] == expected


def test_a_list_on_the_common_family(host):
    host.use_keymap("common")
    s = host.open(ListScreen, [str(i) for i in range(8)])
    menu = s["menu"]
    for key, index in [("DOWN", 1), ("RIGHT", 4), ("END", 7), ("PAGE+", 4), ("CH-", 4), ("FF", 4), ("HOME", 0)]:
        host.press(key)
        assert menu.getSelectionIndex() == index, key
    host.press("DOWN", long=True)                     # a held key moves on each repeat
    assert menu.getSelectionIndex() == 2
    host.answer(None)


def test_the_family_goes_back_to_the_receivers_and_keymap_files_stay(host, tmp_path):
    import keymapparser
    from hostsim import keys
    path = tmp_path / "keymap.xml"
    path.write_text('<keymap><map context="OwnActions"><key id="KEY_OK" mapto="own" flags="m" /></map></keymap>')
    keymapparser.readKeymap(str(path))
    try:
        host.use_keymap("common")
        assert keys.actions_in("EPGSelectActions", "CH+") == ["nextBouquet"]
        assert keys.actions_in("OwnActions", "OK") == ["own"]
        keys._reset()                                 # as the next test's host starts
        assert keys.FAMILY == ["receiver"] and keys.actions_in("EPGSelectActions", "CH+") == ["nextService"]
        assert keys.actions_in("OwnActions", "OK") == ["own"]
    finally:
        keymapparser.removeKeymap(str(path))


# data/keymap.xml of the host (the receiver's family where marked): what a key gives in a context.
@pytest.mark.parametrize("key,context,actions", [
    ("CH+", "MediaPlayerActions", ["nextBouquet"]),
    ("CH-", "MediaPlayerActions", ["prevBouquet"]),
    ("PAGE+", "MediaPlayerActions", []),
    ("LEFT", "InfobarSeekActions", []),                # the receiver's family: on the release
    ("NEXT", "InfobarSeekActions", []),
    ("4", "InfobarSeekActions", ["seekdef:4"]),
    ("5", "InfobarSeekActions", []),
    ("EPG", "EPGSelectActions", []),                   # the receiver's family: "epg" on the release
    ("CH+", "EPGSelectActions", ["nextService"]),      # the snapshot: "nextBouquet"
    ("VOL+", "GlobalActions", ["volumeUp"]),
    ("3", "NumberActions", ["3"]),
    ("3", "InfobarAudioSelectionActions", []),
])
def test_the_keymap_gives_what_the_hosts_gives(key, context, actions):
    from hostsim import keys
    assert keys.actions_in(context, key) == actions


# The receiver's family where the two differ in contexts our maps use: (key, context, edge, actions).
@pytest.mark.parametrize("key,context,edge,actions", [
    ("RED", "ColorActions", "m", []),
    ("RED", "ColorActions", "b", ["red"]),
    ("RED", "ColorActions", "l", ["redlong"]),
    ("RED", "SetupActions", "m", ["cancel"]),
    ("RED", "MsgBoxActions", "m", ["cancel"]),
    ("GREEN", "MsgBoxActions", "m", ["alwaysOK"]),
    ("EXIT", "OkCancelActions", "m", []),
    ("EXIT", "OkCancelActions", "b", ["cancel"]),
    ("EXIT", "OkCancelActions", "l", ["close"]),
    ("EXIT", "SetupActions", "m", ["cancel"]),
    ("OK", "OkCancelActions", "b", ["OK"]),
    ("INFO", "EPGSelectActions", "b", ["info"]),
    ("INFO", "WizardActions", "m", ["info"]),
    ("INFO", "SetupActions", "m", ["info"]),
    ("AUDIO", "InfobarAudioSelectionActions", "b", ["audioSelection"]),
    ("SUBTITLE", "InfobarSubtitleSelectionActions", "b", ["subtitleSelection"]),
    ("STOP", "MediaPlayerActions", "b", ["stop"]),
    ("NEXT", "MediaPlayerActions", "m", []),
    ("CH+", "KeyboardInputActions", "r", ["pageUp"]),
    ("UP", "DirectionActions", "r", ["up"]),
    ("UP", "DirectionActions", "b", []),
])
def test_the_receivers_keymap_gives_each_edge_its_action(key, context, edge, actions):
    from hostsim import keys
    assert keys.actions_in(context, key, edge) == actions


def test_no_key_gives_an_action_or_a_context_no_keymap_has(host, capsys):
    from hostsim import keys
    host_rows = keys._FILES[keys.HOST_KEYMAP]
    assert "MediaPlayer2SeekActions" not in {ctx for ctx, _, _, _ in host_rows}
    assert not {"chplus", "chminus"} & {a for _, _, _, a in host_rows}
    # a map with such actions says so, as the host's ActionMap does, and its screen shows them
    m = ActionMap(["NoSuchSeekActions", "MediaPlayerActions"], {"seekFwd": None, "chplus": None, "menu": None})
    assert ("[ActionMap] Keymap(s) 'NoSuchSeekActions, MediaPlayerActions' -> Undefined action(s) "
            "'seekFwd, chplus'.") in capsys.readouterr().out

    class S(Screen):
        pass
    s = S.__new__(S)
    dict.__setitem__(s, "actions", m)
    assert hostsim.dead_actions(s) == {"actions": ["seekFwd", "chplus"]}


def test_a_handler_giving_none_runs_once_and_contexts_come_in_the_maps_order(host, maps):
    log = []
    make(maps, log, "once", ["OkCancelActions", "WizardActions", "SetupActions"], {"ok": None}, -1)
    make(maps, log, "later", ["OkCancelActions"], {"ok": None})
    host.press("OK")
    assert log == [("once", "ok")]
    (ev,) = host.events("key")
    assert ev.calls == [("OkCancelActions", "ok"), ("OkCancelActions", "OK"), ("OkCancelActions", "OK")]


def test_priority_binding_order_and_enable(host, maps):
    log = []
    a = make(maps, log, "a", ["OkCancelActions"], {"ok": 0}, prio=0)
    b = make(maps, log, "b", ["OkCancelActions"], {"ok": 0}, prio=0)
    make(maps, log, "c", ["OkCancelActions"], {"ok": 0}, prio=-2)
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


def test_the_calls_of_a_key_are_fixed_before_the_first_one_runs(host, maps):
    log = []
    back = make(maps, log, "back", ["OkCancelActions"], {"ok": None})

    def front_ok():
        log.append(("front", "ok"))
        back.execEnd()                 # unbound now, but this key still reaches it
        return 0
    front = ActionMap(["OkCancelActions"], {"ok": front_ok}, -1)
    maps.append(front)
    front.execBegin()
    host.press("OK")
    assert log == [("front", "ok"), ("back", "ok")]
    host.press("OK")
    assert log[-1] == ("front", "ok")


def test_a_map_bound_by_a_make_does_not_hear_that_keys_break(host, maps):
    log = []
    later = ActionMap(["ColorActions"], {"red": lambda: log.append("later")}, -1)
    maps.append(later)

    def cancel():
        log.append("cancel")
        later.execBegin()
    make(maps, log, "first", ["ColorActions"], {"red": None})
    first = ActionMap(["SetupActions"], {"cancel": cancel}, -2)
    maps.append(first)
    first.execBegin()
    host.press("RED")
    assert log == ["cancel", ("first", "red")]
    host.press("RED")                  # the next press reaches it
    assert log[-1] == "later"


@pytest.mark.parametrize("events,heard", [
    (["m", "r", "r", "b"], ["up", "up", "up"]),
    (["r", "l", "b"], []),                         # held since before the map was bound
    (["m", "other", "r", "l", "b"], ["up"]),       # another key's make in between
])
def test_repeats_and_releases_reach_only_the_maps_that_heard_the_make(host, maps, events, heard):
    from hostsim import keys
    keys.dispatch_key("UP", "m")
    log = []
    make(maps, log, "m", ["DirectionActions", "OkCancelActions"], {"up": None, "cancel": None})
    for e in events:
        keys.dispatch_key("EXIT", "m") if e == "other" else keys.dispatch_key("UP", e)
    assert [a for _, a in log] == heard


def test_a_map_bound_while_a_key_is_held_hears_none_of_its_repeats(host, maps):
    log = []
    later = ActionMap(["DirectionActions"], {"up": lambda: log.append("later")}, -1)
    first = ActionMap(["DirectionActions"], {"up": lambda: log.append("up") or later.execBegin()})
    maps += [later, first]
    first.execBegin()
    host.press("UP", long=True)                    # make, a repeat, break
    assert log == ["up", "up"]
    host.press("UP")                               # the next press reaches it first
    assert log[-1] == "later"


def test_a_plugins_keymap_file_adds_its_rows_until_removed(host, maps, tmp_path):
    import keymapparser
    path = str(tmp_path / "keymap.xml")
    with open(path, "w") as f:
        f.write('''<keymap><map context="OwnSeekActions">
            <key id="KEY_FASTFORWARD" mapto="seekFwd" flags="b" />
            <key id="KEY_NEXTSONG" mapto="seekFwd" flags="b" />
            <device name="dreambox remote control (native)"><key id="KEY_1" mapto="seekdef:1" flags="m" /></device>
            </map></keymap>''')
    log = []
    keymapparser.readKeymap(path)
    try:
        make(maps, log, "m", ["OwnSeekActions"], {"seekFwd": None, "seekdef:1": None})
        host.press("FF")
        host.press("1")
        assert log == [("m", "seekFwd"), ("m", "seekdef:1")]
    finally:
        keymapparser.removeKeymap(path)
    host.press("FF")
    assert len(log) == 2
    keymapparser.readKeymap(str(tmp_path / "missing.xml"))       # reported, nothing read


@pytest.mark.parametrize("key_id, error", [("KEY_FASTFORWRD", "is illegal"), ("\\q12", "neither hex nor dec")])
def test_a_key_id_the_host_does_not_know_stops_the_keymap(host, tmp_path, key_id, error):
    import keymapparser
    path = tmp_path / "keymap.xml"
    path.write_text('<keymap><map context="OwnSeekActions"><key id="%s" mapto="seekFwd" flags="b" /></map></keymap>'
                    % key_id)
    with pytest.raises(keymapparser.KeymapError, match=error):
        keymapparser.readKeymap(str(path))


def test_destroy_leaves_a_begun_map_bound(host, maps):
    log = []
    m = make(maps, log, "m", ["OkCancelActions"], {"ok": None})
    m.destroy()
    host.press("OK")
    assert log == [("m", "ok")]


def test_digits_send_and_unknown_keys(host, maps):
    log = []
    make(maps, log, "m", ["ColorActions"], {"redlong": None, "leavePlayer": None})
    got = []
    n = NumberActionMap(["NumberActions"], {"5": got.append, "ok": lambda: None}, -1)
    maps.append(n)
    n.execBegin()
    host.send("redlong")               # the long press of RED gives it in ColorActions
    host.press("5")
    assert log == [("m", "redlong")] and got == [5]
    # an action reaches a map only in a context where some key gives it (keymap.xml)
    assert host.send("leavePlayer") is None and log == [("m", "redlong")]
    with pytest.raises(ValueError, match="leavePlayer"):
        host.send("leavePlayer", context="ColorActions")
    with pytest.raises(KeyError):
        host.press("NOSUCHKEY")


def test_an_escaping_error_is_a_crash_unless_the_test_expects_it(host, maps):
    log = []
    n = NumberActionMap(["OkCancelActions"], {"ok": lambda: 1 / 0}, -1)
    maps.append(n)
    n.execBegin()
    make(maps, log, "back", ["OkCancelActions"], {"ok": None})
    with pytest.raises(hostsim.HostCrash, match="ZeroDivisionError.*OkCancelActions/ok"):
        host.press("OK")
    host.take_errors()
    with host.expect_crash() as crashes:
        assert host.press("OK") is n   # the crashing map ends the key
    assert log == [] and len(crashes) == 1 and crashes[0].kind == "crash"
    assert "ZeroDivisionError" in crashes[0].traceback
    with pytest.raises(AssertionError, match="expected a crash"):
        with host.expect_crash():
            pass


class ListScreen(Screen):
    skin = """<screen name="ListScreen" size="400,300">
        <widget name="menu" position="0,0" size="400,90" itemHeight="30"/></screen>"""

    def __init__(self, session, rows):
        Screen.__init__(self, session)
        self["menu"] = MenuList(rows, enableWrapAround=False)


def test_unhandled_directions_move_the_shown_native_list(host):
    rows = [str(i) for i in range(8)]
    s = host.open(ListScreen, rows)
    menu = s["menu"]
    moves = [("DOWN", 1), ("RIGHT", 4), ("RIGHT", 7), ("DOWN", 7), ("LEFT", 4), ("UP", 3),
             ("REW", 0), ("CH-", 3), ("FF", 7), ("CH+", 4), ("PAGE-", 7), ("PAGE+", 4)]
    for key, index in moves:
        host.press(key)
        assert menu.getSelectionIndex() == index, key
    rows.append("8")                                  # the caller's list object is read live
    menu.moveToIndex(99)
    assert menu.getCurrent() == "8"
    menu.selectionEnabled(0)                          # its selection hidden, it moves all the same
    host.press("UP")
    assert menu.getSelectionIndex() == 7
    assert host.events("key")[0].handled_by == "ListScreen.menu (list)"
    menu.selectionEnabled(1)
    cover = host.open(ListScreen, ["x", "y"])         # the covered screen is hidden: its list rests
    host.press("DOWN")
    assert menu.getSelectionIndex() == 7 and cover["menu"].getSelectionIndex() == 1
    host.answer(None)
    host.answer(None)


class TwoLists(Screen):
    skin = """<screen name="TwoLists" size="400,300">
        <widget name="first" position="0,0" size="200,90" itemHeight="30"/>
        <widget name="second" position="200,0" size="200,90" itemHeight="30"/></screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        self["first"] = MenuList([str(i) for i in range(8)], enableWrapAround=False)
        self["second"] = MenuList([str(i) for i in range(8)], enableWrapAround=False)


def test_the_first_visible_list_takes_the_keys_no_map_took(host, maps):
    s = host.open(TwoLists)
    first, second = s["first"], s["second"]
    at = lambda: (first.getSelectionIndex(), second.getSelectionIndex())     # noqa: E731
    first.selectionEnabled(0)                         # the user works in the second list
    host.press("DOWN")
    assert at() == (1, 0)
    first.instance.allowNativeKeys(False)
    host.press("DOWN")
    assert at() == (1, 1)
    first.instance.allowNativeKeys(True)              # bound again: behind the second
    host.press("FF")
    assert at() == (1, 7)
    second.hide()
    host.press("REW")
    assert at() == (0, 7)
    log = []
    make(maps, log, "ahead", ["NavigationActions"], {"down": None, "bottom": 0}, prio=-1)
    host.press("DOWN")                                # a map ahead of them takes it
    assert at() == (0, 7) and log == [("ahead", "down")]
    # a map in the lists' own context hears none of their actions, and a list hears only them
    make(maps, log, "own", ["ListboxActions"], {a: None for a in ("moveEnd", "nextItemPage", "moveDown")}, -2)
    host.press("END")
    assert at() == (7, 7) and log == [("ahead", "down"), ("ahead", "bottom")]
    host.answer(None)


def test_menu_list_before_layout_does_not_move():
    m = MenuList(["a", "b", "c"], enableWrapAround=True)
    for move in (m.up, m.down, m.pageDown, lambda: m.moveToIndex(2)):
        move()
    assert m.getCurrent() == "a" and m.getSelectedIndex() == 0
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

        def preWidgetRemove(self, instance):
            instance.setContent(None)

    class S(Screen):
        skin = """<screen name="S" size="100,100"><widget name="x" size="100,90"/></screen>"""

        def __init__(self, session):
            Screen.__init__(self, session)
            self["x"] = Extras([("a",), ("b",), ("c",)])
    s = host.open(S)
    s["x"].down()
    s["x"].down()
    assert (s["x"].getSelectionIndex(), s["x"].getSelectedIndex(), s["x"].getCurrent()) == (2, 2, ("c",))
    host.press("UP")
    assert s["x"].getCurrent() == ("b",)
    host.answer(None)
