"""The rows of every category as the panel lists them: counts under both capability values,
texts through the package's translation (headings keep their colour, the softcam line stays as
read), pictures, and a rebuild that drops the removable rows."""
import pytest

from panelfix import YELLOW, ids, rows, titles, to_category, to_row

COUNTS = {"ID_cam": 7, "ID_software": 9, "ID_devicemanager": 7, "ID_plugins": 5, "ID_osdgui": 9,
          "ID_keyboard": 6, "ID_network": 9, "ID_scripts": 1}


@pytest.mark.parametrize("lcd,swap_default", [(False, False), (True, True), (None, None), (1, 0)])
def test_row_counts_under_both_capability_values(host, panel, lcd, swap_default):
    for key, value in (("LCDSKINSetup", lcd), ("SWAPbydefault", swap_default)):
        if value is None:
            host.system_info.pop(key, None)     # absent counts as false
        else:
            host.system_info[key] = value
    expected = dict(COUNTS)
    if lcd:
        expected["ID_osdgui"] = 10
    if swap_default:
        expected["ID_devicemanager"] = 5
    for category, count in expected.items():
        to_category(host, panel, category)
        assert len(rows(panel)) == count, category
        assert panel["countR"].getText() == str(count)
    assert len(rows(panel, "mainList")) == 8


def test_conditional_rows_in_place(host, panel):
    host.system_info["LCDSKINSetup"] = True
    to_category(host, panel, "ID_osdgui")
    assert ids(panel)[4:7] == ["ID_skin", "ID_lcdskin", "ID_corvel"] and ids(panel)[9] == "ID_removeskins"
    host.system_info["LCDSKINSetup"] = False
    to_category(host, panel, "ID_devicemanager")
    assert ids(panel)[-2:] == ["ID_blank", "ID_swap"]
    to_category(host, panel, "ID_osdgui")          # read again on every build
    assert ids(panel)[4:6] == ["ID_skin", "ID_corvel"] and ids(panel)[8] == "ID_removeskins"
    host.system_info["SWAPbydefault"] = True
    to_category(host, panel, "ID_devicemanager")
    assert ids(panel)[-1] == "ID_hddInitialization"


def test_texts_and_pictures_of_a_category(host, panel):
    to_category(host, panel, "ID_network")
    got = [(r[1], r[2], r[3], r[0].path.rsplit("/", 1)[1]) for r in rows(panel)]
    assert got == [
        ("Network Interface", "Press OK to open Network settings screen.", "ID_networkglobal", "ID_network.png"),
        ("Network Wizard", "Wizard screen can help you to setup your network.", "ID_networkwizard", "ID_network.png"),
        ("Mount Manager", "Manage network mounts", "ID_networkmountssetup", "ID_networkmountssetup.png"),
        ("Network Browser", "Search for network shares", "ID_networkmountssetup1", "ID_networkmountssetup.png"),
        ("Network Restart", "Press OK to restart Network connection.", "ID_networkrestart", "ID_restart.png"),
        (" ", "Nothing here. Press up or down.", "ID_blank", "blank.png"),
        ("General Network Info", "General Network informations", "ID_networkinfogeneral", "ID_info.png"),
        ("TCP Connections", "TCP Connections", "ID_networkinfoTCP", "ID_info.png"),
        ("Speed Test", "Check internet speed", "ID_networkinfospeedtest", "ID_info.png"),
    ]


def test_translation_keeps_escapes_and_the_softcam_line(host, root):
    from panelfix import open_panel
    host.translation("mark")
    host.root.write("/etc/clist.list", "oscam")
    panel = open_panel(host)
    cam = titles(panel)
    assert cam[0] == "\u00abRun CAM Manger\u00bb" and cam[1] == "\u00ab \u00bb"
    # the line is the translated prefix and the name as read; only the colour goes in front
    assert cam[6] == YELLOW + "\u00abActive CAM: \u00bboscam"
    to_category(host, panel, "ID_osdgui")
    assert titles(panel)[0] == YELLOW + "\u00abVideo Settings:\u00bb"
    assert titles(panel)[-1] == YELLOW + "\u00abRemove skins\u00bb"
    assert rows(panel)[0][2] == "\u00abNothing here. Press down.\u00bb"
    to_category(host, panel, "ID_plugins")
    assert titles(panel)[4] == YELLOW + "\u00abRemove Plugins\u00bb"


def test_softcam_row_is_listed_without_a_softcam(host, panel):
    assert ids(panel)[6] == "ID_softcamextrainfo"
    assert titles(panel)[6] == YELLOW + "Active CAM: no"
    assert rows(panel)[6][2].endswith("Client/Reader, Log, etc... ")
    assert panel.noCamDescription.startswith("You can't open extra info about active CAM")
    assert panel.noCamcycleDescription.startswith("You can't restart your Softcam/Camd")


def test_going_back_rebuilds_and_drops_removable_rows(host, panel):
    host.root.write("/usr/lib/enigma2/python/Plugins/Extensions/Foo/plugin.py", "")
    to_row(host, panel, "ID_plugins", "ID_pluginsremove")
    host.press("OK")
    assert ids(panel)[5:] == ["PLG_Foo"]
    host.press("LEFT")
    assert ids(panel) == ["ID_pluginlist", "ID_pluginsdownload", "ID_blank", "ID_pluginsuninstall",
                          "ID_pluginsremove"]
