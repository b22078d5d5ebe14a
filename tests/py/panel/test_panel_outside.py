"""The panel on an image that lacks an outside plugin or an optional host module: its load needs
only the host's core, every row looks up what it opens when it is chosen, and a missing one says
so. On the receiver's image family a compiled entry that fails to import costs the whole
tManager folder at start-up."""
import os
import sys

import pytest

from fresh import run_fresh
from panelfix import ids, to_row

OUTSIDE_AT_LOAD = ["myConsole", "CCcamInfoMain", "OscamInfoMenu", "ButtonSetup", "VideoWizard", "Setup",
                   "getSetupTitle", "SoftwareUpdate", "Reader", "Swap", "UserScript", "KIVinfo", "VideoSetup",
                   "OrbitCC", "DevicesMountPanel", "InputDeviceSelection", "SkinSelection", "OSDCalibration",
                   "KeymapSelector", "PluginBrowser", "PluginAction", "CorvelSetup", "ImageBackup",
                   "FlashOnline", "NetworkWizard", "NetworkAdapterSelection", "AutoMountManager",
                   "NetworkBrowser", "HarddiskSelection", "getMachineBrand", "BackupScreen", "RestoreScreen",
                   "getBackupPath", "isPluginInstalled"]


def test_the_load_binds_no_outside_name(host):
    import Plugins.Extensions.tManager.plugin as P
    assert [n for n in OUTSIDE_AT_LOAD if hasattr(P, n)] == []
    assert P.Plugins()[0].name == "tManager"


def message(host):
    from Screens.MessageBox import MessageBox
    top = host.top()
    assert isinstance(top, MessageBox), top
    return top.text


@pytest.mark.parametrize("category,row,absent,label", [
    ("ID_cam", "ID_runcam", "Plugins.Extensions.OrbitCC.plugin", "OrbitCC"),
    ("ID_cam", "ID_restartcam", "Plugins.Extensions.OrbitCC.plugin", "OrbitCC"),
    ("ID_software", "ID_swupdate", "Screens.SoftwareUpdate", "SoftwareUpdate"),
    ("ID_software", "ID_restorebackup", "Plugins.SystemPlugins.SoftwareManager.BackupRestore", "SoftwareManager"),
    ("ID_devicemanager", "ID_mountmanager", "Plugins.SystemPlugins.MountManager.plugin", "MountManager"),
    ("ID_devicemanager", "ID_swap", "Plugins.Extensions.tManager.tarne2swap", "Swap Manager"),
    ("ID_plugins", "ID_pluginsdownload", "Screens.PluginBrowser", "PluginAction"),
    ("ID_keyboard", "ID_keyboard", "Screens.Setup", "Setup"),
    ("ID_network", "ID_networkinfogeneral", "Screens.Console", "Console"),
])
def test_a_row_whose_screen_is_missing_says_so(host, panel, monkeypatch, category, row, absent, label):
    host.root.write("/etc/clist.list", "oscam")     # a softcam runs: the softcam rows act
    panel.ID_cam()
    monkeypatch.setitem(sys.modules, absent, None)
    to_row(host, panel, category, row)
    host.press("OK")
    assert message(host) == label + " is not installed"
    host.press("OK")
    assert host.top() is panel and host.session.in_exec
    assert ids(panel)[panel["extraList"].index] == row    # the panel as it was


def test_info_says_when_the_information_screen_is_missing(host, panel, monkeypatch):
    monkeypatch.setitem(sys.modules, "Plugins.Extensions.tManager.KIVinfo", None)
    host.press("INFO")
    assert message(host) == "KIVinfo is not installed"
    host.press("OK")
    assert host.top() is panel


def _a_browser_without_its_action_screen():
    import hostsim
    import Screens.PluginBrowser as browser
    del browser.PluginAction                     # the common family's browser has none
    host = hostsim.start()
    host.root.write("/etc/opkg/cam--extras.conf", "src/gz cam http://feed\n")
    from Plugins.Extensions.tManager.KIVcamdInstall import KIVcamdInstall as Installer
    from Screens.MessageBox import MessageBox as Box
    for _ in range(2):
        Installer(host.session)
        host.run_pending()
        box = host.top()
        assert isinstance(box, Box) and box.text == "PluginAction is not installed", box
        assert box.type == Box.TYPE_INFO
        host.press("OK")
    assert host.top() is host.session.infobar


def test_the_feed_installer_says_when_the_package_action_screen_is_missing():
    run_fresh(_a_browser_without_its_action_screen)


# ---------------------------------------------------------------- an image without OrbitCC

def link_farm(source, target, leave_out):
    """The image's plugin tree at `target`: real folders, every file a link into the image."""
    for folder, dirs, files in os.walk(source):
        rel = os.path.relpath(folder, source)
        dirs[:] = [d for d in dirs if d != "__pycache__" and os.path.join(rel, d).lstrip("./") not in leave_out]
        os.makedirs(os.path.join(target, rel), exist_ok=True)
        for name in files:
            os.symlink(os.path.join(folder, name), os.path.join(target, rel, name))


def _panel_on_an_image_without_orbitcc():
    from buildtree import IMAGE_PY
    box_py = os.path.join(os.environ["KIV_ROOT"], "usr/lib/enigma2/python")
    link_farm(os.path.join(IMAGE_PY, "Plugins"), os.path.join(box_py, "Plugins"), {"Extensions/OrbitCC"})
    sys.path.insert(0, box_py)          # the plugins load from the sandbox, as on the box
    import hostsim
    from Components.PluginComponent import plugins as registry
    h = hostsim.start()
    h.root.write("/etc/clist.list", "oscam")
    registry.readPluginList(os.path.join(box_py, "Plugins"))
    tmanager = os.path.join(box_py, "Plugins/Extensions/tManager")
    assert os.path.isfile(os.path.join(tmanager, "plugin.so")), "the loader deleted tManager"
    removed = [e.path for e in h.events("plugin.removed")]
    assert tmanager not in removed, removed
    entries = [e for e in h.menu_entries("mainmenu") if e[2] == "tManager"]
    panel = h.pick(entries[0])
    assert type(panel).__name__ == "tManager" and panel.__module__.endswith("tManager.plugin")
    # a row of the panel's own tools works
    to_row(h, panel, "ID_devicemanager", "ID_swap")
    h.press("OK")
    assert type(h.top()).__name__ == "Swap"
    h.press("EXIT")
    h.run_pending()
    # the missing plugin's rows say so, and its absence is logged once
    import io
    import contextlib
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        for row in ("ID_runcam", "ID_restartcam"):
            to_row(h, panel, "ID_cam", row)
            h.press("OK")
            assert message(h) == "OrbitCC is not installed"
            h.press("OK")
    logged = [ln for ln in out.getvalue().splitlines() if "OrbitCC is not installed" in ln]
    assert len(logged) == 1 and logged[0].startswith("tManager - tManager.OrbitCC: "), logged
    assert os.path.isdir(tmanager)
    h.press("EXIT")
    h.take_errors()
    h.take_warnings()


def test_the_panel_survives_an_image_without_an_outside_plugin():
    run_fresh(_panel_on_an_image_without_orbitcc)
