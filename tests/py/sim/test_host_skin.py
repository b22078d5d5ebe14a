"""Skin lookup, geometry, text metrics and applets."""
import pytest

import skin
from Components.Label import Label
from Components.Pixmap import Pixmap
from Screens.Screen import Screen
from hostsim import text_size


def screen_with(host, skin_text, entries=("w",), skin_name=None):
    class S(Screen):
        pass
    S.skin = skin_text

    def init(self, session):
        Screen.__init__(self, session)
        if skin_name:
            self.skinName = skin_name
        for n in entries:
            self[n] = Label("")
    S.__init__ = init
    return host.open(S)


@pytest.mark.parametrize("screen_attrs,widget_attrs,win,widget", [
    ('position="center,center" size="400,200"', 'position="10,20" size="100,30"',
     (760, 440, 400, 200), (10, 20, 100, 30)),
    ('size="400,200"', 'position="center,e-40" size="e-20,30"', (0, 0, 400, 200), (10, 160, 380, 30)),
    ('position="100,50" size="400,200"', 'position="c+10,c-20" size="50,50"',
     (100, 50, 400, 200), (210, 80, 50, 50)),
    ('', 'position="0,0"', (0, 0, 1920, 1080), (0, 0, 1920, 1080)),
])
def test_geometry(host, screen_attrs, widget_attrs, win, widget):
    s = screen_with(host, f'<screen name="S" {screen_attrs}><widget name="w" {widget_attrs}/></screen>')
    geo = lambda i: (i.position().x(), i.position().y(), i.size().width(), i.size().height())
    assert geo(s.instance) == win
    assert geo(s["w"].instance) == widget
    host.answer(None)


def test_skin_lookup_order(host):
    skin.dom_screens["FromRegistry"] = skin._screens_of('<screen name="FromRegistry" size="11,11"/>')[0]
    text = '<screen name="Own" size="22,22"/>'
    try:
        # a registered screen of the skin name first, else the screen's own skin, whatever its name
        cases = [(["Missing", "FromRegistry"], 11), ("Own", 22), ("Unknown", 22)]
        for name, width in cases:
            s = screen_with(host, text, entries=(), skin_name=name)
            assert s.instance.size().width() == width
            host.answer(None)
    finally:
        del skin.dom_screens["FromRegistry"]


def test_the_root_of_a_screens_own_skin_is_the_screen(host):
    # lib/python/skin.py readSkin: the root element of `skin` is the screen; a <skin> root's
    # <screen> children are no widgets, so nothing in them is placed
    text = '<skin><screen name="S" size="22,22"><widget name="w" size="5,5"/></screen></skin>'
    s = screen_with(host, text, skin_name="S")
    assert s["w"].instance is None and s.instance.size().width() == 1920
    assert host.take_warnings() == ["skin of screen S has the root <skin>, which the host takes as the "
                                    "screen itself", "component w not found in skin of screen S"]
    host.answer(None)


def test_an_attribute_named_keys_fails_the_open(host):
    # the host's readSkin asks the screen's keys() for its components
    class S(Screen):
        skin = '<screen name="S" size="10,10"/>'

        def __init__(self, session):
            Screen.__init__(self, session)
            self.keys = ["green"]
    with pytest.raises(TypeError):
        host.open(S)
    host.session.popCurrent()               # the failed open left the infobar pushed
    (err,) = host.take_errors()
    assert err.kind == "failed-open"


def test_no_skin_fails_the_open(host):
    with pytest.raises(skin.SkinError):
        screen_with(host, None, entries=())
    host.session.popCurrent()               # the failed open left the infobar pushed
    (err,) = host.take_errors()
    assert err.kind == "failed-open"


def test_a_component_missing_from_the_skin_is_reported(host):
    s = screen_with(host, '<screen name="S" size="10,10"/>')
    assert host.take_warnings() == ["component w not found in skin of screen S"]
    assert s["w"].instance is None
    host.answer(None)


@pytest.mark.parametrize("element", ['<widget name="ghost" size="1,1"/>',
                                     '<widget source="ghost" render="Label" size="1,1"/>'])
def test_a_skin_widget_without_its_entry_makes_the_open_fail(host, element):
    with pytest.raises(skin.SkinError, match="ghost"):
        screen_with(host, f'<screen name="S" size="10,10"><widget name="w" size="1,1"/>{element}</screen>')
    host.session.popCurrent()
    (err,) = host.take_errors()
    assert err.kind == "failed-open" and host.top() is host.session.infobar


@pytest.mark.parametrize("text,font,width,wrap,size", [
    ("", 20, 500, True, (0, 0)),
    ("abc", 20, 0, True, (30, 24)),
    ("abc", 27, 0, True, (42, 33)),
    ("line1\nline22\n", 22, 0, True, (66, 81)),        # trailing newline: a last empty line
    ("aaaa bbbb cccc", 20, 100, True, (90, 48)),       # 10 per row: "aaaa bbbb" / "cccc"
    ("abcdefghijkl", 20, 50, True, (50, 72)),          # no blank: cut after 5
    ("abcdefghijkl", 20, 50, False, (120, 24)),
])
def test_text_metrics(text, font, width, wrap, size):
    assert text_size(text, font, width, wrap) == size


def test_label_measures_in_its_widget(host):
    s = screen_with(host, '<screen name="S" size="400,400"><widget name="w" size="100,50" font="Regular;20"/></screen>')
    w = s["w"]
    w.setText("aaaa bbbb cccc")
    assert w.getSize() == (90, 48)
    import enigma
    w.instance.resize(enigma.eSize(200, 50))
    assert w.getSize() == (140, 24)
    w.instance.setNoWrap(1)
    w.setText("x" * 30)
    assert w.getSize() == (300, 24)
    host.answer(None)


def test_label_before_layout():
    lab = Label(None)
    assert lab.getText() is None and lab.visible
    lab.hide()
    assert not lab.visible
    with pytest.raises(AttributeError):
        lab.getSize()


def test_applet_and_pixmap_attribute(host, tmp_path):
    from hostsim import write_png, pixmap_of
    pic = write_png(str(tmp_path / "p.png"), 3, 2)

    class S(Screen):
        skin = f"""<screen name="S" size="300,300">
            <widget name="pic" size="10,10" pixmap="{pic}"/>
            <widget name="rel" size="10,10" pixmap="skin_default/x.png"/>
            <applet type="onLayoutFinish">self.applet_saw = (self.instance.size().width(), eSize(1, 2).height())</applet>
        </screen>"""

        def __init__(self, session):
            Screen.__init__(self, session)
            self["pic"] = Pixmap()
            self["rel"] = Pixmap()
    s = host.open(S)
    assert s.applet_saw == (300, 2)
    assert pixmap_of(s["pic"]) == pic and pixmap_of(s["rel"]) is None
    host.answer(None)


@pytest.mark.parametrize("attrs,refused", [
    ('foregroundColor="#00ffffff" backgroundColor="black"', []),
    ('backgroundColor="key_red"', []),          # skin.py's own
    ('foregroundColor="grey"', ["Color 'grey'"]),
    ('backgroundColor="KIVmainColor" foregroundColor="KIVMainFontColor"',
     ["Color 'KIVmainColor'", "Color 'KIVMainFontColor'"]),
])
def test_colours_only_another_skin_defines_are_skin_errors(host, attrs, refused):
    """skin.py: parseColor knows values, its own key colours and the colours of the skins loaded
    (the emergency skin's among them). Any other name is a skin error, which the host logs,
    leaving the attribute out."""
    s = screen_with(host, f'<screen name="S" size="10,10"><widget name="w" size="1,1" {attrs}/></screen>')
    errors = host.take_errors()
    assert [e.kind for e in errors] == ["skin"] * len(refused)
    assert all(r in e for r, e in zip(refused, errors)), errors
    host.answer(None)
