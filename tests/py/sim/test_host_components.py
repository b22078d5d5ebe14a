"""Host behaviours of widgets, configuration and the player mix-ins; each stand-in module's own
reset; the shape of the engine and of `enigma`."""
import pytest

from fresh import run_fresh


def _scroll_label_none():
    from Components.ScrollLabel import ScrollLabel
    ScrollLabel("").setText(None)


def _label_instance_number():
    from enigma import eLabel
    eLabel().setText(5)


def _label_instance_none():
    from enigma import eLabel
    eLabel().setText(None)


def _plain_attribute_on_subsection():
    from Components.config import ConfigSubsection
    ConfigSubsection().plain = 1


def _clock_without_default():
    from Components.config import ConfigClock
    ConfigClock()


@pytest.mark.parametrize("call,error", [
    (_scroll_label_none, TypeError),
    (_label_instance_number, TypeError),
    (_label_instance_none, TypeError),
    (_plain_attribute_on_subsection, AssertionError),
    (_clock_without_default, TypeError),
])
def test_calls_that_fail_on_the_host(call, error):
    with pytest.raises(error):
        call()


def test_label_shows_none_as_empty_text(host):
    from Components.Label import Label
    from Screens.Screen import Screen

    class S(Screen):
        skin = """<screen name="S" size="100,100"><widget name="l" size="100,30"/></screen>"""

        def __init__(self, session):
            Screen.__init__(self, session)
            self["l"] = Label(None)
    s = host.open(S)
    assert s["l"].instance.getText() == "" and s["l"].getText() is None
    s["l"].setText("x")
    s["l"].setText(None)
    assert s["l"].instance.getText() == ""
    host.answer(None)


def _text_screen():
    from Components.Label import Label
    from Components.MenuList import MenuList
    from Screens.Screen import Screen

    class S(Screen):
        skin = """<screen name="S" size="200,200"><widget name="l" size="200,30"/>
            <widget name="m" position="0,40" size="200,90" itemHeight="30"/></screen>"""

        def __init__(self, session):
            Screen.__init__(self, session)
            self["l"] = Label("")
            self["m"] = MenuList([])
    return S


LONE = "Am\udc9alie"          # a lone surrogate: what surrogateescape or JSON's \udc9a makes


@pytest.mark.parametrize("family,label_error", [
    # the receiver's label guesses a character set, and fails in its own setText where that guess
    # does not decode the text; the common one's hands it to the native label, which refuses it
    ("oe-a", UnicodeDecodeError),
    ("common", TypeError),
])
def test_a_text_that_is_no_utf8_fails_loudly_where_the_receiver_fails(host, family, label_error):
    host.av_family(family)
    s = host.open(_text_screen())
    # label and title: the stand-in records it too
    for call, refused in ((lambda: s["l"].setText(LONE), label_error), (lambda: s.setTitle(LONE), TypeError)):
        with pytest.raises(refused):
            call()
        (problem,) = host.take_errors()
        assert "no UTF-8" in str(problem) or "UnicodeDecodeError" in str(problem)
    s["l"].setText("Amélie 😀")
    # a list row the list draws: the receiver aborts, a crash
    rows = ["a", "b", "c", ("d",), LONE]
    with host.expect_crash() as crashes:
        s["m"].setList(rows[:4] + [(LONE,)])    # drawn only once the cursor reaches its page
        assert crashes == []
        s["m"].moveToIndex(4)
    assert len(crashes) == 1 and "a list row that is no UTF-8" in str(crashes[0])
    with host.expect_crash():
        s["m"].setList([LONE])
    host.answer(None)


def _opening(how):
    """A screen that is given LONE as `how` says, and the arguments of its open."""
    from Components.Label import Label
    from Components.Sources.StaticText import StaticText
    from Screens.Console import Console
    from Screens.MessageBox import MessageBox
    from Screens.Screen import Screen
    from Screens.VirtualKeyBoard import VirtualKeyBoard

    class Given(Screen):
        skin = """<screen name="Given" size="200,200"><widget name="l" size="200,30"/>
            <widget source="s" render="Label" position="0,40" size="200,30"/></screen>"""

        def __init__(self, session):
            Screen.__init__(self, session)
            self["l"] = Label(LONE if how == "label" else "")
            self["s"] = StaticText(LONE if how == "rendered source" else "")
            if how == "title before the layout":
                self.setTitle(LONE)
    return {"label": (Given,), "rendered source": (Given,), "title before the layout": (Given,),
            "message box": (MessageBox, LONE), "keyboard": (VirtualKeyBoard, "Name", LONE),
            "console title": (Console, LONE, [])}[how]


@pytest.mark.parametrize("family", ["oe-a", "common"])
@pytest.mark.parametrize("how", ["label", "rendered source", "title before the layout", "message box", "keyboard",
                                 "console title"])
def test_a_screen_given_a_text_that_is_no_utf8_fails_to_open_and_the_keys_are_gone(host, family, how):
    """As on the receiver: the open fails half-way, the screen below stays out of exec, and no
    key (POWER included) reaches anything until something gives it back."""
    host.av_family(family)
    infobar = host.top()
    with pytest.raises((TypeError, UnicodeDecodeError)):
        host.open(*_opening(how))
    assert host.session.frozen() and host.top() is infobar
    host.press("POWER")
    assert host.session.frozen() and host.top() is infobar
    assert any("failed-open" == p.kind for p in host.take_errors())


def test_a_list_source_switches_no_selection_bar_its_renderer_does(host):
    """Components/Sources/List.py has no selectionEnabled; the skin's Listbox renderer
    (Components/Renderer/Listbox.py), a downstream element of the source, has
    selection_enabled, which reaches the native list."""
    from Components.Sources.List import List
    from Screens.Screen import Screen

    class S(Screen):
        skin = """<screen name="S" size="100,100">
            <widget source="rows" render="Listbox" size="100,100"/></screen>"""

        def __init__(self, session):
            Screen.__init__(self, session)
            self["rows"] = List([("a",), ("b",)])
    s = host.open(S)
    rows = s["rows"]
    assert not hasattr(rows, "selectionEnabled")
    (box,) = rows.downstream_elements
    assert rows.master is box and box.selection_enabled is True
    box.selection_enabled = False
    assert box.instance._selection_enabled is False
    host.answer(None)


def test_seek_states():
    from Screens.InfoBarGenerics import InfoBarSeek
    assert (InfoBarSeek.SEEK_STATE_PLAY, InfoBarSeek.SEEK_STATE_PAUSE, InfoBarSeek.SEEK_STATE_EOF) == (
        (0, 0, 0, ">"), (1, 0, 0, "||"), (1, 0, 0, "END"))


def test_closing_any_infobar_pops_the_top_of_the_infobar_stack(host):
    from Components.ServiceEventTracker import InfoBarBase, ServiceEventTracker
    from Screens.Screen import Screen

    class Bar(Screen, InfoBarBase):
        skin = """<screen name="Bar" size="10,10"/>"""

        def __init__(self, session):
            Screen.__init__(self, session)
            InfoBarBase.__init__(self)
    stack = ServiceEventTracker.InfoBarStack
    a = host.open(Bar)
    b = host.open(Bar)
    assert stack[-2:] == [a, b]
    host.session.close(b)
    host.run_pending()
    assert stack[-1] is a and len(stack) == 2
    host.reset()
    assert stack == [host.session.infobar]


def _set_av(host):
    host.av["output_aspect"] = (4, 3)


def _set_branding(host):
    host.branding["getBoxType"] = "other"


def _set_pixmap_cache(host):
    from enigma import _pictures
    _pictures.CACHE["x.png"] = object()


def _set_console(host):
    host.console.script("x", 1, "")


def _set_config(host):
    host.config_store["config.misc.startCounter"] = "3"
    host.config_policy(out_of_choices="keep")
    from Components.config import config
    config.misc.startCounter.value = 9


def _set_translation(host):
    host.translation("mark")


def _set_binding(host):
    from Components.ActionMap import ActionMap
    ActionMap(["OkCancelActions"], {"ok": lambda: None}, -9).execBegin()


def _read(host):
    import boxbranding
    from Components import config as cfg
    from Components.AVSwitch import AVSwitch
    from Screens import Console
    from enigma import _pictures
    from hostsim import keys
    return {"av": AVSwitch().getOutputAspect(), "branding": boxbranding.getBoxType(),
            "cache": dict(_pictures.CACHE), "console": list(Console.SCRIPTS),
            "config": (dict(cfg.STORE), cfg.POLICY["out_of_choices"], cfg.config.misc.startCounter.value),
            "translation": _("Yes"),
            "bindings": sorted(b.prio for b in keys.BINDINGS if b.prio == -9)}


@pytest.mark.parametrize("change", [_set_av, _set_branding, _set_pixmap_cache, _set_console,
                                    _set_config, _set_translation, _set_binding])
def test_each_module_resets_its_own_state(host, change):
    before = _read(host)
    change(host)
    assert _read(host) != before
    host.reset()
    assert _read(host) == before


def _engine_imports_no_host_module():
    import sys
    import hostsim.core, hostsim.keys, hostsim.session, hostsim.nav  # noqa: E401,F401
    host_modules = ("enigma", "skin", "boxbranding", "Screens", "Components", "Tools", "Plugins")
    loaded = [n for n in sys.modules if n.split(".")[0] in host_modules]
    assert loaded == [], loaded
    import Components.ActionMap  # noqa: F401  (a key map needs only the key registry)
    assert "Screens.Screen" not in sys.modules and "hostsim.session" in sys.modules
    import Screens.Screen  # noqa: F401
    import hostsim
    assert hostsim.host() is None                  # nothing started the host


def test_the_engine_stands_apart_from_the_host_modules():
    run_fresh(_engine_imports_no_host_module)


def test_enigma_keeps_its_import_face():
    import enigma
    names = ("eTimer", "ePythonMessagePump", "getDesktop", "eSize", "ePoint", "eRect", "gFont",
             "gRGB", "eWidget", "eWindow", "eLabel", "ePixmap", "eSlider", "eListbox",
             "eListboxPythonStringContent", "eListboxPythonConfigContent",
             "eListboxPythonMultiContent", "loadPNG", "loadJPG", "ePicLoad", "eServiceReference",
             "RT_HALIGN_LEFT", "RT_HALIGN_RIGHT", "RT_HALIGN_CENTER", "RT_VALIGN_TOP",
             "RT_VALIGN_CENTER", "RT_VALIGN_BOTTOM", "RT_WRAP")
    assert [n for n in names if not hasattr(enigma, n)] == []
    from enigma import eTimer, eListbox  # noqa: F401
