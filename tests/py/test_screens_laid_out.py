"""Every screen of ours laid out under the stand-in, as the pictures draw it: no window leaves the
screen, no widget leaves its window, and no fixed text (a caption of the skin, or a text the
screen asks the translation for, rows of fixed menus among them) is wider or higher than its
widget. The 1080p desktop for all of them; the 720p desktop, in an interpreter of its own, for
the screens that have a skin of their own for it."""
import importlib

import pytest

from Components.Label import Label
from Components.MenuList import MenuList
from Screens.Screen import Screen
from fresh import run_fresh
from hostsim import rendering, snapshot, view
from screen_openers import OPENERS, _
from test_skins import our_modules

# Screens whose other states show other fixed texts: the key that goes on, and how often.
STATES = {"plugin.tManager": ("DOWN", 7), "KIVinfo.KIVinfo": ("DOWN", 6)}
# The screens with a skin of their own for the 720p desktop.
AT_720 = ["KIVinfo.KIVinfo", "plugin.tManager"]


@pytest.fixture(autouse=True)
def player_globals():
    """The player module's globals as they were: its screens and overlays set them."""
    import Tools.KIVplayer.kivplayer as kp
    saved = {n: getattr(kp, n) for n in ("global_movie_path", "SUBTITLES_NEED_REFRESH", "IS_SEEKED")}
    yield
    for n, v in saved.items():
        setattr(kp, n, v)


# ---------------------------------------------------------------- the check

def fixed_text(host):
    """A text that is fixed: one the screens asked the translation for (as drawn)."""
    fixed = {rendering.plain(view.drawn(t)).strip() for t in host.translated()}
    return lambda text: text.strip() in fixed


def problems(host, screen):
    """Where the screen leaves the desktop or a widget its window, and every fixed text its widget
    cuts, in the screen and in the dialogs it shows."""
    out = [f for f in snapshot.findings(host) if "leaves the screen" in f or "is cut by its window" in f]
    fixed = fixed_text(host)
    for shown, _kind in view.screens(host):
        for item in view.items(shown, decorations=True):
            if item.x + item.w <= 0 or item.y + item.h <= 0:
                continue                            # parked beyond the window: not seen
            if item.kind == "eLabel":               # the skin's own caption
                found = snapshot.text_findings(item)
            else:
                found = snapshot.text_findings(item, fixed)
            out.extend("%s.%s: %s" % (type(shown).__name__, item.name, f) for f in found)
    return out


def settle(host):
    host.advance(500)
    host.join_threads()
    host.run_pending()


def lay_out(host, name):
    """The problems of the screen as it opens, and in each further state it shows."""
    screen = OPENERS[name](host)
    settle(host)
    assert screen in host.stack() + host.dialogs() and view.shown(screen), name
    found = problems(host, screen)
    key, times = STATES.get(name, (None, 0))
    for _step in range(times):
        host.press(key)
        settle(host)
        found.extend(f for f in problems(host, screen) if f not in found)
    return found


def screen_classes():
    """"module.Class" of every screen of ours with a skin of its own (the netrestart screen sets
    its skin on the instance)."""
    out = set()
    for name in our_modules():
        module = importlib.import_module(name)
        for cls_name, cls in vars(module).items():
            if (isinstance(cls, type) and cls.__module__ == module.__name__ and issubclass(cls, Screen)
                    and (cls.__dict__.get("skin") or cls_name == "JBNetrestart")):
                out.add("%s.%s" % (name.rsplit(".", 1)[-1], cls_name))
    return out


class Probe(Screen):
    skin = """<screen name="LayoutProbe" position="center,center" size="600,200" title="Probe">
        <widget name="caption" position="10,10" size="120,40" font="Regular;30" noWrap="1"/>
        <widget name="value" position="10,60" size="120,40" font="Regular;30" noWrap="1"/>
        <eLabel text="A caption of the skin itself" position="10,110" size="120,40" font="Regular;30"/>
        <widget name="menu" position="200,10" size="150,120" itemHeight="40"/>
    </screen>"""

    def __init__(self, session, menu):
        Screen.__init__(self, session)
        self["caption"] = Label(_("A fixed caption"))
        self["value"] = Label("a long figure of the box")
        self["menu"] = MenuList(menu)


def test_the_check_tells_fixed_texts_from_the_boxs_own(host):
    screen = host.open(Probe, [_("A menu row far too long for its list"), "a file name far too long for it"])
    found = problems(host, screen)
    assert [f.split(":")[0] for f in found] == ["Probe.caption", "Probe.eLabel", "Probe.menu"]
    assert "A menu row" in found[-1]
    host.answer(None, Probe)


def test_every_screen_of_ours_is_laid_out(host):
    assert screen_classes() == set(OPENERS)
    host.take_warnings()


@pytest.mark.parametrize("name", sorted(OPENERS))
def test_no_fixed_text_is_cut_and_no_widget_leaves_its_screen(host, name):
    assert lay_out(host, name) == []


def _at_720():
    import hostsim
    host = hostsim.start()
    for name in AT_720:
        host.reset()
        assert lay_out(host, name) == [], name
    host.take_warnings()


def test_the_720p_skins_at_1280_by_720():
    run_fresh(_at_720, {"KIV_DESKTOP": "1280x720"})
