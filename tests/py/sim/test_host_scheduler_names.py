"""Names the softcam scheduler needs of the host: product subclasses of list widgets, list
notices and wrap-around, multi-content cells, the list source, buttons, skin pictures that are
missing, the message-box keys, the control panel's package and the active skin."""
import os

import pytest

from enigma import eListbox, eListboxPythonMultiContent, gFont, loadPNG
from Screens.Screen import Screen


def test_wholesale_imports_give_only_what_each_host_module_imports_itself():
    """Components/ConfigList.py imports eListbox from enigma; Components/PluginList.py imports
    eListboxPythonMultiContent and gFont, and the cells it draws with. Neither has loadPNG,
    which lives in enigma."""
    import Components.MultiContent as cells
    import enigma

    def star(module):
        names = {}
        exec("from %s import *" % module, names)
        return names
    config_list, plugin_list = star("Components.ConfigList"), star("Components.PluginList")
    assert config_list["eListbox"] is enigma.eListbox
    assert plugin_list["eListboxPythonMultiContent"] is enigma.eListboxPythonMultiContent
    assert plugin_list["gFont"] is enigma.gFont
    assert "loadPNG" not in config_list and "loadPNG" not in plugin_list
    assert "eListbox" not in plugin_list
    assert plugin_list["MultiContentEntryText"] is cells.MultiContentEntryText
    assert plugin_list["MultiContentEntryPixmapAlphaBlend"] is cells.MultiContentEntryPixmapAlphaBlend


def test_multi_content_cells_read_back():
    from Components.MultiContent import MultiContentEntryText, MultiContentEntryPixmapAlphaTest
    t = MultiContentEntryText(pos=(60, 10), size=(450, 38), font=0, text="row")
    assert t[:8] == (eListboxPythonMultiContent.TYPE_TEXT, 60, 10, 450, 38, 0, 0, "row")
    p = MultiContentEntryPixmapAlphaTest(pos=(0, 22), size=(470, 4), png="pic")
    assert p[:6] == (eListboxPythonMultiContent.TYPE_PIXMAP_ALPHATEST, 0, 22, 470, 4, "pic")
    assert len({eListboxPythonMultiContent.TYPE_TEXT, eListboxPythonMultiContent.TYPE_PIXMAP,
                eListboxPythonMultiContent.TYPE_PIXMAP_ALPHATEST}) == 3


class Own:
    """A product's list widget: MenuList's methods over content it sets up itself."""

    @staticmethod
    def make(rows, wrap):
        from Components.GUIComponent import GUIComponent
        from Components.HTMLComponent import HTMLComponent
        from Components.MenuList import MenuList

        class OwnList(MenuList, HTMLComponent, GUIComponent):
            GUI_WIDGET = eListbox

            def __init__(self, rows, wrap):
                GUIComponent.__init__(self)
                self.l = eListboxPythonMultiContent()
                self.list = rows
                self.l.setList(rows)
                self.l.setFont(0, gFont("Regular", 21))
                self.l.setItemHeight(48)
                self.wrap = wrap
                self.notices = []

            def postWidgetCreate(self, instance):
                instance.setContent(self.l)
                # MenuList's removal takes back exactly this callable when the screen closes
                instance.selectionChanged.get().append(self.selectionChanged)
                if self.wrap:
                    instance.setWrapAround(True)

            def selectionChanged(self):
                self.notices.append(self.getSelectionIndex())
        return OwnList(rows, wrap)


class Holder(Screen):
    skin = """<screen name="Holder" size="500,300"><widget name="menu" size="400,96"/></screen>"""

    def __init__(self, session, rows, wrap):
        Screen.__init__(self, session)
        self["menu"] = Own.make(rows, wrap)


@pytest.mark.parametrize("wrap,keys,index,notices", [
    (False, ["DOWN", "DOWN", "DOWN"], 2, [1, 2]),            # no notice at the end
    (False, ["UP"], 0, []),
    (True, ["UP"], 2, [2]),
    (True, ["DOWN"] * 3, 0, [1, 2, 0]),
    (False, ["RIGHT"], 2, [2]),                              # page of 96 / 48 = 2 rows
    (False, ["RIGHT", "RIGHT"], 2, [2]),
])
def test_a_product_list_moves_and_notifies_only_on_change(host, wrap, keys, index, notices):
    s = host.open(Holder, [["a"], ["b"], ["c"]], wrap)
    lst = s["menu"]
    for k in keys:
        host.press(k)
    assert (lst.getSelectionIndex(), lst.getSelectedIndex(), lst.notices) == (index, index, notices)
    lst.instance.moveSelectionTo(index)
    assert lst.notices == notices
    host.answer(None)


def test_list_source_index_hooks_and_moves(host):
    from Components.Sources.List import List
    rows = [("a",), ("b",), ("c",)]
    src = List(rows)
    calls = []
    src.onSelectionChanged.append(lambda: calls.append(src.index))
    assert calls == [] and src.getSelectedIndex() == 0 and src.getCurrent() == ("a",)
    src.down()
    src.down()
    src.down()                                   # no wrap-around: stays on the last row
    src.index = 1
    src.up()
    assert calls == [1, 2, 2, 1, 0]
    src.updateList([("x",), ("y",)])
    assert src.count() == 2 and src.index == 0 and calls[-1] == 0
    src.setIndex(5)
    assert src.getSelectedIndex() == 1
    src.setList([("z",)])
    assert (src.index, src.getCurrent(), src.list) == (0, ("z",), [("z",)])
    wrapping = List(list(rows), enableWrapAround=True)
    wrapping.up()
    assert wrapping.index == 2
    assert List([]).getCurrent() is None


class Rendered(Screen):
    skin = """<screen name="Rendered" size="500,300">
        <widget source="list" render="Listbox" size="400,100"/></screen>"""

    def __init__(self, session):
        Screen.__init__(self, session)
        from Components.Sources.List import List
        self["list"] = List([("a",), ("b",), ("c",)])


def test_a_list_source_rendered_as_listbox_takes_the_remotes_moves(host):
    s = host.open(Rendered)
    seen = []
    s["list"].onSelectionChanged.append(lambda: seen.append(s["list"].index))
    host.press("DOWN")
    host.press("DOWN")
    assert seen == [1, 2] and s["list"].getSelectedIndex() == 2
    host.answer(None)


def test_button_and_html_component():
    from Components.Button import Button
    from Components.HTMLComponent import HTMLComponent
    from Components.Label import Label
    b = Button("Back")
    assert isinstance(b, Label) and b.getText() == "Back"
    b.setText("Other")
    assert b.text == "Other"
    assert HTMLComponent.__init__ is object.__init__


class WithPicture(Screen):
    skin = """<screen name="WithPicture" size="300,300">
        <ePixmap pixmap="/usr/lib/enigma2/python/Plugins/Extensions/Nobody/pics/none.png"
                 position="0,0" size="50,50"/></screen>"""


def test_a_missing_skin_picture_is_logged_and_passed_over(host, capsys):
    host.open(WithPicture)
    [ev] = host.events("pixmap.load")
    assert ev.path.endswith("/Plugins/Extensions/Nobody/pics/none.png") and ev.ok is False
    assert "[Skin] Error: pixmap file" in capsys.readouterr().out
    host.answer(None)


@pytest.mark.parametrize("key,long,context,action", [
    ("OK", False, "MsgBoxActions", "ok"),
    ("EXIT", False, "MsgBoxActions", "cancel"),
    ("UP", True, "DirectionActions", "up"),          # the receiver's keymap repeats the plain action
    ("DOWN", True, "DirectionActions", "down"),
    ("LEFT", True, "DirectionActions", "left"),
    ("RIGHT", True, "DirectionActions", "right"),
])
def test_message_box_and_repeated_actions(key, long, context, action):
    from hostsim import keys
    assert action in keys.key_actions(key, "r" if long else "m")[context]


def test_control_panel_package_translates_and_pictures_link(host):
    from Plugins.Extensions.tManager import _
    assert _("Back") == "Back"
    host.translation("mark")
    assert _("Back") == "\u00abBack\u00bb"
    p = host.root.link_image("/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics/")
    assert os.path.islink(p) and loadPNG(p + "/chip.png") is not None
    assert os.path.isfile(p + "/fhd/syssetup.png")
    with pytest.raises(ValueError):
        host.root.link_image("/etc/passwd")


@pytest.mark.parametrize("primary,folder", [("Corvel/skin.xml", "Corvel/"), ("Other/skin.xml", "Other/")])
def test_active_skin_follows_the_primary_skin(host, primary, folder):
    from Components.config import config
    from Tools.Directories import resolveFilename, SCOPE_ACTIVE_SKIN
    config.skin.primary_skin.value = primary
    assert resolveFilename(SCOPE_ACTIVE_SKIN) == host.root.map("/usr/share/enigma2/" + folder)
