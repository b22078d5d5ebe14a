"""The panel screen: what it shows when it opens, the focus by keys, the counter and arrows, row
pictures, the parental guard's question, and errors kept from the host's loop."""
import pytest

import hostsim
from panelfix import (CATEGORIES, PICS, current_id, ids, link_package_data, open_panel, rows, titles,
                      to_category, to_row)


def state(panel):
    """Focus markers, which list is selectable, and the description."""
    return (panel["myPic0"].visible, panel["myPic1"].visible, panel["description"].getText())


HINT = "Press OK or right arrow to change the list."


def test_opens_on_the_first_category(host, panel):
    assert panel.skinName == "tManager"
    assert panel["title"].getText() == "tManager 3.3"
    assert titles(panel, "mainList") == ["Cam Manager", "Software Manager", "Device Manager", "Plugins",
                                         "Video/OSD/Skin", "RC - Keyboard", "Network", "Scripts"]
    assert ids(panel, "mainList") == CATEGORIES
    assert panel.selectedList is panel["mainList"]
    assert ids(panel)[0] == "ID_runcam" and len(rows(panel)) == 7
    assert state(panel) == (True, False, HINT)
    assert panel["countR"].getText() == "7"
    assert not panel["up"].visible and not panel["down"].visible
    assert hostsim.pixmap_of(panel["up"]) == host.root.map(PICS + "up.png")
    assert hostsim.pixmap_of(panel["down"]) == host.root.map(PICS + "down.png")
    assert panel.indexLeft == 0
    assert (panel.uppointer, panel.downpointer) == (PICS + "up.png", PICS + "down.png")


def test_detail_list_is_filled_only_at_layout(host, root):
    import Plugins.Extensions.tManager.plugin as P

    class Early(P.tManager):
        def __init__(self, session):
            P.tManager.__init__(self, session)
            self.seen = (list(self["extraList"].list), self["countR"].getText(), self.indexLeft)

    panel = host.open(Early)
    assert panel.seen == ([], "", 0)
    assert len(rows(panel)) == 7


def test_title_is_not_translated(host, root):
    host.translation("mark")
    panel = open_panel(host)
    assert panel["title"].getText() == "tManager 3.3"
    assert panel["description"].getText() == "\u00ab" + HINT + "\u00bb"


def test_focus_sequence_by_keys(host, panel):
    host.press("DOWN")                      # Software Manager
    host.press("DOWN")                      # Device Manager
    assert panel.indexLeft == 2 and ids(panel)[0] == "ID_mountmanager"
    host.press("RIGHT")
    assert panel.selectedList is panel["extraList"] and panel["extraList"].index == 0
    assert state(panel)[:2] == (False, True)
    assert state(panel)[2] == rows(panel)[0][2]
    host.press("DOWN")
    host.press("DOWN")
    assert panel["extraList"].index == 2
    assert state(panel)[2] == "Nothing here. Press up or down."
    assert panel["mainList"].index == 2      # the main cursor stays while the detail list moves
    host.press("LEFT")
    assert panel.selectedList is panel["mainList"] and panel["mainList"].index == 2
    assert state(panel) == (True, False, HINT)
    host.press("RIGHT")
    assert panel["extraList"].index == 0
    host.press("RIGHT")                     # right again: back on the first row
    assert panel["extraList"].index == 0 and state(panel)[:2] == (False, True)
    host.press("LEFT")
    host.press("LEFT")                      # left in the main list keeps its place
    assert panel["mainList"].index == 2 and state(panel) == (True, False, HINT)


def test_every_binding_comes_from_a_key(host, panel):
    from hostsim import keys
    m = panel["actions"]
    assert "EPGSelectActions" in m.contexts and m.prio == -2
    dead = [a for a in m.actions if not any(keys.query(c, a) for c in m.contexts)]
    assert dead == []
    host.press("MENU")                      # MENU closes like EXIT
    assert host.top() is host.session.infobar


def bars(panel):
    """Whether each list's native widget shows its selection bar."""
    return tuple(panel[n].master.instance._selection_enabled for n in ("mainList", "extraList"))


def test_the_selection_bar_follows_the_focus(host, panel):
    # the host's list source has no switch of its own: the skin's renderer has it
    assert not hasattr(panel["mainList"], "selectionEnabled")
    assert bars(panel) == (True, False)
    host.press("RIGHT")
    assert bars(panel) == (False, True)
    host.press("DOWN")
    assert bars(panel) == (False, True)
    host.press("LEFT")
    assert bars(panel) == (True, False)


def test_moving_the_main_cursor_rebuilds_and_keeps_the_hint(host, panel):
    counts = []
    for _ in range(7):
        host.press("DOWN")
        counts.append((panel["countR"].getText(), panel["up"].visible, panel["description"].getText()))
    assert counts == [("9", True, HINT), ("7", False, HINT), ("5", False, HINT), ("9", True, HINT),
                      ("6", False, HINT), ("9", True, HINT), ("1", False, HINT)]
    host.press("UP")
    assert ids(panel)[0] == "ID_networkglobal"


@pytest.mark.parametrize("category,count,arrows", [("ID_cam", 7, False), ("ID_software", 9, True),
                                                   ("ID_scripts", 1, False)])
def test_counter_and_arrows(host, panel, category, count, arrows):
    to_category(host, panel, category)
    assert panel["countR"].getText() == str(count)
    assert panel["up"].visible is arrows and panel["down"].visible is arrows


def test_seven_and_eight_rows(host, panel):
    make = panel.buildListEntry
    seven = [make("r%d" % i, "d%d" % i, "ID_blank", "blank.png") for i in range(7)]
    panel["extraList"].setList(seven)
    assert panel["countR"].getText() == "7" and not panel["up"].visible and not panel["down"].visible
    panel["extraList"].setList(seven + [make("r7", "d7", "ID_blank", "blank.png")])
    assert panel["countR"].getText() == "8" and panel["up"].visible and panel["down"].visible
    assert panel["description"].getText() == HINT      # the main list keeps the focus


def test_row_pictures_and_their_fallback(host, panel):
    import Plugins.Extensions.tManager.plugin as P
    import os
    folder = os.path.dirname(P.__file__) + "/pics/"
    row = panel.buildListEntry("T", "D", "ID_x", "ID_info.png")
    assert row[1:] == ("T", "D", "ID_x")
    assert row[0].path == folder + "ID_info.png" and row[0].cached
    missing = panel.buildListEntry("T", "D", "ID_x", "nothing.png")
    assert missing[0].path == folder + "ID_settings.png"
    assert panel.buildListEntry("A", "B", "C", "ID_settings.png")[0] is missing[0]   # the cache


def test_pictures_fall_back_without_the_package_folder(host):
    panel = open_panel(host)          # no pictures linked under the root: every test fails
    assert {r[0].path.rsplit("/", 1)[1] for r in rows(panel)} == {"ID_settings.png"}
    assert hostsim.pixmap_of(panel["up"]) is None
    link_package_data(host.root)


@pytest.mark.parametrize("key", ["EXIT", "MENU"])
def test_exit_and_menu_close(host, panel, key):
    host.press(key)
    assert host.top() is host.session.infobar
    closed = host.events("screen.close")[-1]
    assert closed.retval == ()


def test_red_closes_as_well(host, panel):
    # the key map includes SetupActions, where the receiver maps RED to "cancel"
    host.press("RED")
    assert host.top() is host.session.infobar


def test_get_current_entry(host, panel):
    panel.getCurrentEntry()
    assert panel["description"].getText() == "Run CAM Manager and take Emu control"


# ---------------------------------------------------------------- parental guard

@pytest.mark.parametrize("pin,main_menu,tmanager,answer", [
    (False, False, False, False),
    (False, False, True, False),
    (False, True, True, False),
    (True, True, True, False),
    (True, False, True, True),
    (True, False, False, False),
])
def test_is_protected(host, panel, pin, main_menu, tmanager, answer):
    from Components.config import config
    pc = config.ParentalControl
    pc.setuppinactive.value = pin
    pc.config_sections.main_menu.value = main_menu
    pc.config_sections.tmanager.value = tmanager
    assert panel.isProtected() is answer


def test_an_image_without_the_panel_setting(host, panel, capfd):
    from Components.config import config
    config.ParentalControl.setuppinactive.value = True
    del config.ParentalControl.config_sections.tmanager
    assert panel.isProtected() is False
    assert "tManager - tManager.isProtected: config.ParentalControl.config_sections.tmanager is missing" in \
        capfd.readouterr().out


@pytest.mark.parametrize("pin,stays", [(True, True), (False, False), (None, False)])
def test_protected_panel_asks_for_the_pin(host, root, pin, stays):
    from Components.config import config
    from Screens.InputBox import PinInput
    import Plugins.Extensions.tManager.plugin as P
    config.ParentalControl.setuppinactive.value = True
    config.ParentalControl.config_sections.tmanager.value = True
    host.script(PinInput, pin)
    open_panel(host)
    asked = [e for e in host.events("screen.open") if e.cls is PinInput]
    assert len(asked) == 1
    assert asked[0].kwargs["pinList"] == [0]
    assert isinstance(host.top(), P.tManager) is stays


def test_unprotected_panel_asks_nothing(host, root):
    from Components.config import config
    from Screens.InputBox import PinInput
    config.ParentalControl.setuppinactive.value = True
    config.ParentalControl.config_sections.main_menu.value = True
    config.ParentalControl.config_sections.tmanager.value = True
    open_panel(host)
    assert not [e for e in host.events("screen.open") if e.cls is PinInput]


# ---------------------------------------------------------------- the host's loop

def test_a_failing_builder_leaves_the_list_and_is_logged(host, panel, capfd):
    before = rows(panel)
    panel.buildListEntry = None                     # the next builder fails at its first row
    host.press("DOWN")
    assert rows(panel) == before and panel["mainList"].index == 1
    out = capfd.readouterr().out
    assert "tManager - tManager.selChanged: TypeError" in out


def test_keys_on_a_broken_screen_are_logged(host, panel, capfd):
    del panel["extraList"]
    for key in ("RIGHT", "LEFT", "OK"):
        host.press(key)
    out = capfd.readouterr().out
    for method in ("keyRight", "keyLeft"):
        assert "tManager - tManager.%s: KeyError" % method in out
    assert host.top() is panel


def test_main_logs_a_failing_open(host, root, capfd):
    import Plugins.Extensions.tManager.plugin as P
    from Components.config import config
    del config.ParentalControl                      # an image without parental control at all
    P.main(host.session)
    host.run_pending()
    assert host.top() is host.session.infobar and host.session.in_exec
    out = capfd.readouterr().out
    assert "tManager - tManager.main: AttributeError" in out
    assert "tManager - tManager.main: a screen did not open; InfoBar has its keys back" in out
    assert [e.kind for e in host.take_errors()] == ["failed-open"]
