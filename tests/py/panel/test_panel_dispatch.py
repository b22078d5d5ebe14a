"""OK on every row: the host call it makes (class, arguments, callback), the rows with checks of
their own, the callbacks, INFO, the tools imported on first use, and the common failure handler
that logs the pair ("tManager Error: ", error) and shows nothing."""
import os
import sys
import types

import pytest

from fresh import run_fresh
from panelfix import SCRIPT, current_id, open_panel, to_row

from Components.Sources.StaticText import StaticText
from Plugins.Extensions.OrbitCC.plugin import OrbitCC
from Plugins.Extensions.CorvelConfig.CorvelConfig import CorvelSetup
from Plugins.SystemPlugins.KeymapSelection.plugin import KeymapSelector
from Plugins.SystemPlugins.MountManager.plugin import DeviceMountPanelConf, DevicesMountPanel
from Plugins.SystemPlugins.NetworkBrowser.MountManager import AutoMountManager
from Plugins.SystemPlugins.NetworkBrowser.NetworkBrowser import NetworkBrowser
from Plugins.SystemPlugins.NetworkWizard.NetworkWizard import NetworkWizard
from Plugins.SystemPlugins.SoftwareManager.BackupRestore import BackupScreen, RestoreScreen
from Plugins.Extensions.tManager.scriptman import UserScript
from Screens.ButtonSetup import ButtonSetup
from Screens.CCcamInfo import CCcamInfoMain
from Screens.Console import Console
from Screens.FlashManager import FlashManager
from Screens.HarddiskSetup import HarddiskSelection
from Screens.ImageBackup import ImageBackup
from Screens.InputDeviceSetup import InputDeviceSelection
from Screens.MessageBox import MessageBox
from Screens.NetworkSetup import NetworkAdapterSelection
from Screens.OScamInfo import OscamInfoMenu
from Screens.OSDCalibration import OSDCalibration
from Screens.PluginBrowser import PluginAction, PluginBrowser
from Screens.Screen import Screen
from Screens.Setup import Setup
from Screens.SkinSelection import SkinSelection
from Screens.SoftwareUpdate import SoftwareUpdate
from Screens.VideoMode import VideoSetup
from Screens.VideoWizard import VideoWizard
from Tools.Directories import SCOPE_PLUGINS, resolveFilename

PKG = "Plugins.Extensions.tManager."
BROWSER = object()   # stands for the network browser's plugin folder


def opened(host):
    return host.events("screen.open")[-1]


def ok_on(host, panel, category, row_id, nth=0):
    to_row(host, panel, category, row_id, nth)
    before = len(host.events("screen.open"))
    host.press("OK")
    return host.events("screen.open")[before:]


def swap_class():
    from Plugins.Extensions.tManager.tarne2swap import Swap
    return Swap


# (category, row id, class, positional arguments, keywords, callback)
OPENS = [
    ("ID_software", "ID_swupdate", SoftwareUpdate, (), {}, None),
    ("ID_software", "ID_fullbackup", ImageBackup, (), {}, None),
    ("ID_software", "ID_settingsbackup", BackupScreen, (), {"runBackup": True}, "backupDone"),
    ("ID_software", "ID_flash", FlashManager, (), {}, None),
    ("ID_software", "ID_packetmanagment", PluginAction, (4,), {}, None),
    ("ID_software", "ID_extenseionmanagment", PluginAction, (3,), {}, None),
    ("ID_software", "ID_ipkuninstall", PluginAction, (0,), {}, None),
    ("ID_plugins", "ID_pluginlist", PluginBrowser, (), {}, None),
    ("ID_plugins", "ID_pluginsdownload", PluginAction, (1,), {}, None),
    ("ID_plugins", "ID_pluginsuninstall", PluginAction, (0,), {}, None),
    ("ID_cam", "ID_runcam", OrbitCC, (), {}, None),
    ("ID_osdgui", "ID_videooutput", VideoSetup, (), {}, None),
    ("ID_osdgui", "ID_videowizard", VideoWizard, (), {}, None),
    ("ID_osdgui", "ID_advancdgui", Setup, ("UserInterface",), {}, "menuClosed"),
    ("ID_osdgui", "ID_overscan", OSDCalibration, (), {}, None),
    ("ID_osdgui", "ID_skin", SkinSelection, (), {}, None),
    ("ID_devicemanager", "ID_mountmanager", DevicesMountPanel, (), {}, None),
    ("ID_devicemanager", "ID_mountmanageroptions", DeviceMountPanelConf, (), {}, None),
    ("ID_devicemanager", "ID_hddsetup", Setup, ("HardDisk",), {}, "menuClosed"),
    ("ID_devicemanager", "ID_hddInitialization", HarddiskSelection, (), {}, None),
    ("ID_devicemanager", "ID_swap", swap_class, (), {}, None),
    ("ID_keyboard", "ID_buttonsetup", Setup, ("RemoteButton",), {}, "menuClosed"),
    ("ID_keyboard", "ID_advancedbuttonsetup", ButtonSetup, (), {}, None),
    ("ID_keyboard", "ID_selectrc", InputDeviceSelection, (), {}, None),
    ("ID_keyboard", "ID_keymap", KeymapSelector, (), {}, None),
    ("ID_keyboard", "ID_keyboard", Setup, ("Keyboard",), {}, "menuClosed"),
    ("ID_network", "ID_networkglobal", NetworkAdapterSelection, (), {}, None),
    ("ID_network", "ID_networkwizard", NetworkWizard, (), {}, None),
    ("ID_network", "ID_networkmountssetup", AutoMountManager, (None, BROWSER), {}, None),
    ("ID_network", "ID_networkmountssetup1", NetworkBrowser, (None, BROWSER), {}, None),
    ("ID_network", "ID_networkinfogeneral", Console, ("General Network Info", "general"), {"showScripts": False}, None),
    ("ID_network", "ID_networkinfoTCP", Console, ("TCP Connections", "tcpinfo"), {}, None),
    ("ID_network", "ID_networkinfospeedtest", Console, ("Speed Info", "speed"), {}, None),
    ("ID_scripts", "ID_userscripts", UserScript, (), {}, None),
]


@pytest.mark.parametrize("category,row_id,cls,args,kwargs,callback", OPENS, ids=[r[1] for r in OPENS])
def test_dispatch_table(host, panel, category, row_id, cls, args, kwargs, callback):
    if not isinstance(cls, type):
        cls = cls()
    if args and args[-1] is BROWSER:
        args = args[:-1] + (resolveFilename(SCOPE_PLUGINS, "SystemPlugins/NetworkBrowser"),)
    if cls is Console:
        line = "exec </dev/null; '%s' %s" % (host.root.map(SCRIPT), args[1])
        args = (args[0], [line])
    events = ok_on(host, panel, category, row_id)
    assert len(events) == 1
    ev = events[0]
    if cls is Console:
        assert issubclass(ev.cls, Console)          # the host's console, its output shown safely
        cls = ev.cls
    assert (ev.cls, ev.args, ev.kwargs, ev.with_callback) == (cls, args, kwargs, callback is not None)
    if callback is not None:
        assert ev.screen.callback == getattr(panel, callback)
    host.take_errors()


def test_a_console_without_show_scripts_opens_with_its_own_default(host, panel, monkeypatch, capsys):
    # the public host trees' Console has no showScripts: the keyword would fail the open
    import Screens.Console as screens_console

    def init(self, session, title="Console", cmdlist=None, finishedCallback=None, closeOnSuccess=False):
        Console.__init__(self, session, title, cmdlist, finishedCallback, closeOnSuccess)
    narrow = type("Console", (Console,), {"__init__": init})
    monkeypatch.setattr(screens_console, "Console", narrow)
    (ev,) = ok_on(host, panel, "ID_network", "ID_networkinfogeneral")
    assert issubclass(ev.cls, narrow) and ev.kwargs == {} and ev.args[0] == "General Network Info"
    assert host.top() is ev.screen and not host.take_errors()
    assert "Error" not in capsys.readouterr().out


def test_lcd_skin_opens_the_skin_chooser(host, panel):
    host.system_info["LCDSKINSetup"] = True
    (ev,) = ok_on(host, panel, "ID_osdgui", "ID_lcdskin")
    assert (ev.cls, ev.args, ev.kwargs) == (SkinSelection, (), {})


def test_ok_in_the_main_list_only_moves_the_focus(host, panel):
    host.press("OK")
    assert panel.selectedList is panel["extraList"] and panel["extraList"].index == 0
    assert host.top() is panel and not host.events("screen.open")[1:]


@pytest.mark.parametrize("category,nth", [("ID_cam", 0), ("ID_cam", 1), ("ID_osdgui", 0), ("ID_osdgui", 1)])
def test_spacers_and_headings_do_nothing(host, panel, capfd, category, nth):
    to_row(host, panel, category, "ID_blank", nth)
    capfd.readouterr()
    description = panel["description"].getText()
    host.press("OK")
    assert host.top() is panel and panel["description"].getText() == description
    assert capfd.readouterr().out == ""


def test_the_panel_comes_back_unchanged(host, panel):
    to_row(host, panel, "ID_software", "ID_flash")
    host.press("OK")
    host.press("EXIT")
    assert host.top() is panel
    assert current_id(panel) == "ID_flash" and panel.selectedList is panel["extraList"]


def test_common_handler_logs_the_pair(host, panel, capfd, monkeypatch):
    import Screens.PluginBrowser as B

    def refuses(session, mode):
        raise NameError("name 'feeds' is not defined")
    monkeypatch.setattr(B, "PluginAction", refuses)
    to_row(host, panel, "ID_plugins", "ID_pluginsdownload")
    host.press("OK")
    out = capfd.readouterr().out
    assert "('tManager Error: ', NameError(\"name 'feeds' is not defined\"))" in out
    assert [e.kind for e in host.take_errors()] == ["failed-open"]
    assert host.top() is panel and current_id(panel) == "ID_pluginsdownload"


def test_a_failing_constructor_reaches_the_common_handler(host, panel, capfd, monkeypatch):
    def broken(self, session):
        raise RuntimeError("no feed")
    monkeypatch.setattr(SoftwareUpdate, "__init__", broken)
    ok_on(host, panel, "ID_software", "ID_swupdate")
    out = capfd.readouterr().out
    assert "('tManager Error: ', RuntimeError('no feed'))" in out
    # the open failed after the host took the panel's keys: the panel has them back
    assert "tManager - tManager.keyOk: a screen did not open; tManager has its keys back" in out
    assert [e.kind for e in host.take_errors()] == ["failed-open"]
    assert host.top() is panel and host.session.in_exec
    host.press("DOWN")
    assert current_id(panel) != "ID_swupdate"


# ---------------------------------------------------------------- software rows

@pytest.mark.parametrize("retval,text", [((True,), "Backup completed."), ((1,), "Backup failed."),
                                         ((False,), "Backup failed."), ((None,), "Backup failed."),
                                         ((), "Backup failed.")])
def test_settings_backup_outcome(host, panel, retval, text):
    ok_on(host, panel, "ID_software", "ID_settingsbackup")
    host.top().close(*retval)
    host.run_pending()
    box = host.top()
    assert isinstance(box, MessageBox)
    assert (box.text, box.type, box.timeout) == (text, MessageBox.TYPE_INFO, 10)
    host.advance(10000)
    assert host.top() is panel


def test_restore_without_a_backup(host, panel):
    ok_on(host, panel, "ID_software", "ID_restorebackup")
    box = host.top()
    assert (box.text, box.type, box.timeout) == ("Sorry, no previous saved backups found!", MessageBox.TYPE_INFO, 10)
    assert panel.backuppath == host.root.map("/media/hdd/backup_old")
    assert panel.fullbackupfilename == host.root.map("/media/hdd/backup_old/enigma2settingsbackup.tar.gz")


@pytest.mark.parametrize("answer,restores", [(True, True), (False, False)])
def test_restore_asks_first(host, panel, answer, restores):
    host.root.write("/media/hdd/backup/enigma2settingsbackup.tar.gz", "x")
    ok_on(host, panel, "ID_software", "ID_restorebackup")
    box = host.top()
    assert box.type == MessageBox.TYPE_YESNO and box.default is False
    assert box.text == ("Are you sure you want to restore the backup?\n"
                        "Your receiver will restart after the backup has been restored!")
    assert box["list"].getCurrent()[1] is False           # No preselected
    host.answer(answer)
    restore = [e for e in host.events("screen.open") if e.cls is RestoreScreen]
    assert [(e.args, e.kwargs) for e in restore] == ([((), {"runRestore": True})] if restores else [])


def test_restore_falls_back_to_the_older_folder(host, panel):
    host.root.write("/media/hdd/backup_old/enigma2settingsbackup.tar.gz", "x")
    ok_on(host, panel, "ID_software", "ID_restorebackup")
    assert host.top().type == MessageBox.TYPE_YESNO
    assert panel.backupfile == "enigma2settingsbackup.tar.gz"


@pytest.mark.parametrize("ret,restores", [(1, True), (True, True), (0, False), (None, False), ("yes", False)])
def test_start_restore_by_equality(host, panel, ret, restores):
    panel.startRestore(ret)
    assert bool([e for e in host.events("screen.open") if e.cls is RestoreScreen]) is restores


def test_local_install_through_the_media_scanner(host, panel):
    ok_on(host, panel, "ID_software", "ID_localinstall")
    (call,) = host.events("outside.MediaScanner.main")
    assert call.session is host.session and host.top() is panel


def test_local_install_when_the_scanner_fails(host, panel):
    import Plugins.Extensions.MediaScanner.plugin as scanner
    scanner.fail = RuntimeError("broken")
    ok_on(host, panel, "ID_software", "ID_localinstall")
    box = host.top()
    assert (box.text, box.type, box.timeout) == ("Sorry MediaScanner is not installed!", MessageBox.TYPE_INFO, 10)


def _local_install_without_the_scanner():
    import hostsim
    from panelfix import link_package_data, open_panel, to_row
    from Screens.MessageBox import MessageBox
    host = hostsim.start()
    link_package_data(host.root)
    panel = open_panel(host)
    to_row(host, panel, "ID_software", "ID_localinstall")
    host.press("OK")
    box = host.top()
    assert isinstance(box, MessageBox) and box.text == "Sorry MediaScanner is not installed!"


def test_local_install_without_the_scanner():
    run_fresh(_local_install_without_the_scanner, {"KIV_SIM_ABSENT": "Plugins.Extensions.MediaScanner.plugin"})


# ---------------------------------------------------------------- softcam rows

def test_restart_cam(host, panel):
    to_row(host, panel, "ID_cam", "ID_restartcam")
    host.press("OK")
    assert panel["description"].getText() == panel.noCamcycleDescription
    assert not host.events("outside.OrbitCC.action")
    host.root.write("/etc/clist.list", "oscam")
    host.press("LEFT")                     # the category is built again with the running softcam
    to_row(host, panel, "ID_cam", "ID_restartcam")
    host.press("OK")
    assert len(host.events("outside.OrbitCC.action")) == 1
    assert host.top() is panel and not [e for e in host.events("screen.open") if e.cls is OrbitCC]


@pytest.mark.parametrize("clist,cls", [("oscam", OscamInfoMenu), ("CCcam", CCcamInfoMain), ("ncam", None),
                                       ("no", None), (None, None)])
def test_softcam_information(host, root, clist, cls):
    if clist is not None:
        host.root.write("/etc/clist.list", clist)
    panel = open_panel(host)
    events = ok_on(host, panel, "ID_cam", "ID_softcamextrainfo")
    if cls is None:
        assert events == []
        no_cam = clist in (None, "no")
        assert (panel["description"].getText() == panel.noCamDescription) is no_cam
    else:
        (ev,) = events
        assert (ev.cls, ev.args, ev.with_callback) == (cls, (), True)
        assert ev.screen.callback == panel.CCcamInfoCallback
        host.answer("closed with a value")      # the callback takes and ignores it
        assert host.top() is panel


def test_no_softcam_with_a_line_end_counts_as_running(host, root):
    host.root.write("/etc/clist.list", "no\n")
    panel = open_panel(host)
    events = ok_on(host, panel, "ID_cam", "ID_softcamextrainfo")
    assert events == [] and panel["description"].getText() != panel.noCamDescription


# ---------------------------------------------------------------- tools imported on first OK

class Recorded(Screen):
    skin = """<screen name="Recorded" position="center,center" size="400,200" title="tool">
        <widget source="Title" render="Label" position="0,0" size="400,40"/>
    </screen>"""
    made = []

    def __init__(self, session, *args, **kwargs):
        Screen.__init__(self, session)
        Recorded.made.append((args, kwargs))


def recording_module(monkeypatch, module, cls_name, cls):
    mod = types.ModuleType(PKG + module)
    setattr(mod, cls_name, cls)
    monkeypatch.setitem(sys.modules, PKG + module, mod)
    return mod


@pytest.mark.parametrize("category,row_id,module,cls_name", [
    ("ID_cam", "ID_cronCAM", "camcycle", "JBCamcycle"),
    ("ID_network", "ID_networkrestart", "netrestart", "JBNetrestart"),
])
def test_tool_screens_open_with_the_session_alone(host, panel, monkeypatch, category, row_id, module, cls_name):
    Recorded.made = []
    recording_module(monkeypatch, module, cls_name, Recorded)
    (ev,) = ok_on(host, panel, category, row_id)
    assert (ev.cls, ev.args, ev.kwargs, ev.with_callback) == (Recorded, (), {}, False)
    assert Recorded.made == [((), {})]


def test_camd_installer_is_constructed_not_opened(host, panel, monkeypatch):
    made = []

    class KIVcamdInstall:
        def __init__(self, session):
            made.append(session)

    recording_module(monkeypatch, "KIVcamdInstall", "KIVcamdInstall", KIVcamdInstall)
    events = ok_on(host, panel, "ID_cam", "ID_installCAM")
    assert made == [host.session] and events == []


def test_cron_opens_even_without_a_softcam(host, panel, monkeypatch):
    recording_module(monkeypatch, "camcycle", "JBCamcycle", Recorded)
    assert panel.currSoftcam == "Active CAM: no"
    (ev,) = ok_on(host, panel, "ID_cam", "ID_cronCAM")
    assert ev.cls is Recorded


@pytest.mark.parametrize("row_id,module,logged", [
    ("ID_cronCAM", "camcycle", "import of Plugins.Extensions.tManager.camcycle halted; None in sys.modules"),
    ("ID_installCAM", "KIVcamdInstall",
     "('tManager Error: ', ModuleNotFoundError('import of Plugins.Extensions.tManager.KIVcamdInstall halted; "
     "None in sys.modules'))"),
])
def test_missing_cam_tools(host, panel, monkeypatch, capfd, row_id, module, logged):
    monkeypatch.setitem(sys.modules, PKG + module, None)
    to_row(host, panel, "ID_cam", row_id)
    capfd.readouterr()
    host.press("OK")
    out = capfd.readouterr().out
    assert out.strip() == logged      # the scheduler's failure alone; the installer's as the pair
    assert host.top() is panel


def test_a_tool_module_without_its_class(host, panel, monkeypatch, capfd):
    recording_module(monkeypatch, "netrestart", "Other", Recorded)
    ok_on(host, panel, "ID_network", "ID_networkrestart")
    assert ("('tManager Error: ', ImportError(\"cannot import name 'JBNetrestart' from "
            "'Plugins.Extensions.tManager.netrestart'\"))") in capfd.readouterr().out


def _absent_tool_row():
    import os
    import hostsim
    from panelfix import link_package_data, open_panel, to_row
    host = hostsim.start()
    link_package_data(host.root)
    panel = open_panel(host)
    category, row_id = os.environ["ROW"].split(":")
    to_row(host, panel, category, row_id)
    opened_before = len(host.events("screen.open"))
    host.press("OK")
    assert host.top() is panel and len(host.events("screen.open")) == opened_before


@pytest.mark.parametrize("row,module", [
    ("ID_cam:ID_cronCAM", "camcycle"),
    ("ID_cam:ID_installCAM", "KIVcamdInstall"),
    ("ID_network:ID_networkrestart", "netrestart"),
])
def test_absent_tools_open_nothing(row, module):
    run_fresh(_absent_tool_row, {"KIV_SIM_ABSENT": PKG + module, "ROW": row})


# ---------------------------------------------------------------- Corvel, setup menus, INFO

@pytest.mark.parametrize("answer,opens", [(True, True), (None, True), ("Corvel", True), (False, False),
                                          (0, False)])
def test_corvel_settings(host, panel, answer, opens):
    import Plugins.Extensions.tManager.ui as ui
    ui.answer = answer
    events = ok_on(host, panel, "ID_osdgui", "ID_corvel")
    assert panel.get is answer
    assert [e.cls for e in events] == ([CorvelSetup] if opens else [])
    if not opens:
        assert panel["description"].getText().startswith("There is no Corvel skin on your system")


def test_setup_menus_close_back_to_the_panel(host, panel):
    ok_on(host, panel, "ID_keyboard", "ID_buttonsetup")
    host.answer(1, Setup)
    assert host.top() is panel
    panel.menuClosed(1, 2, 3)
    panel.openSetup("Keyboard")
    host.run_pending()
    assert (opened(host).cls, opened(host).args) == (Setup, ("Keyboard",))


def test_info_opens_the_system_information(host, panel):
    host.network["getConfiguredAdapters"] = []
    host.press("INFO")
    ev = opened(host)
    from Plugins.Extensions.tManager.KIVinfo import KIVinfo
    assert (ev.cls, ev.args, ev.kwargs, ev.with_callback) == (KIVinfo, (), {}, False)
    host.take_errors()
    host.take_warnings()


def test_info_logs_a_failing_screen(host, panel, capfd, monkeypatch):
    import Plugins.Extensions.tManager.KIVinfo as info

    class Broken(Screen):
        def __init__(self, session):
            raise ValueError("no page")
    monkeypatch.setattr(info, "KIVinfo", Broken)
    capfd.readouterr()
    host.press("INFO")
    out = capfd.readouterr().out.splitlines()
    assert out[0] == "no page" and out[1].endswith("a screen did not open; tManager has its keys back")
    assert host.top() is panel and host.session.in_exec
    assert [e.kind for e in host.take_errors()] == ["failed-open"]
