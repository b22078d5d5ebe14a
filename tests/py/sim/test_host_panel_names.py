"""Stand-in stage for the control panel: plugin loading and main-menu entries, the parental guard
with its PIN question, the host screens and outside plugins the panel opens, the package's skin
reader and script manager, capabilities, and the two package scripts."""
import os
import subprocess
import sys
import types

import pytest

from buildtree import IMAGE_PY
from Components.Pixmap import Pixmap
from Components.PluginComponent import plugins
from Components.SystemInfo import BoxInfo, SystemInfo
from Components.config import config
from Plugins.Plugin import PluginDescriptor
from Screens.Console import Console
from Screens.InputBox import PinInput
from Screens.ParentalControlSetup import ProtectedScreen
from Screens.Screen import Screen
from Tools.Directories import isPluginInstalled
from fresh import run_fresh

HOST_SCREENS = [
    ("Screens.CCcamInfo", "CCcamInfoMain"), ("Screens.OScamInfo", "OscamInfoMenu"),
    ("Screens.ButtonSetup", "ButtonSetup"), ("Screens.VideoWizard", "VideoWizard"),
    ("Screens.SoftwareUpdate", "SoftwareUpdate"), ("Screens.VideoMode", "VideoSetup"),
    ("Screens.InputDeviceSetup", "InputDeviceSelection"), ("Screens.SkinSelection", "SkinSelection"),
    ("Screens.OSDCalibration", "OSDCalibration"), ("Screens.ImageBackup", "ImageBackup"),
    ("Screens.FlashManager", "FlashManager"), ("Screens.NetworkSetup", "NetworkAdapterSelection"),
    ("Screens.HarddiskSetup", "HarddiskSelection"), ("Screens.PluginBrowser", "PluginBrowser"),
    ("Plugins.Extensions.OrbitCC.plugin", "OrbitCC"), ("Plugins.Extensions.CorvelConfig.CorvelConfig", "CorvelSetup"),
    ("Plugins.SystemPlugins.MountManager.plugin", "DevicesMountPanel"),
    ("Plugins.SystemPlugins.MountManager.plugin", "DeviceMountPanelConf"),
    ("Plugins.SystemPlugins.KeymapSelection.plugin", "KeymapSelector"),
    ("Plugins.SystemPlugins.NetworkWizard.NetworkWizard", "NetworkWizard"),
    ("Plugins.Extensions.tManager.scriptman", "UserScript"),
]


def _cls(module, name):
    __import__(module)
    return getattr(sys.modules[module], name)


@pytest.mark.parametrize("module,name", HOST_SCREENS, ids=[n for _, n in HOST_SCREENS])
def test_host_screens_open_and_close_with_no_value(host, module, name):
    cls = _cls(module, name)
    got = []
    screen = host.open_with_callback(lambda *v: got.append(v), cls)
    assert host.top() is screen and isinstance(screen, Screen)
    ev = host.events("screen.open")[-1]
    assert (ev.cls, ev.args, ev.kwargs) == (cls, (), {})
    host.press("EXIT")
    assert got == [()] and host.top() is host.session.infobar


@pytest.mark.parametrize("module,name", [("Plugins.SystemPlugins.NetworkBrowser.MountManager", "AutoMountManager"),
                                         ("Plugins.SystemPlugins.NetworkBrowser.NetworkBrowser", "NetworkBrowser")])
def test_network_browser_screens_take_interface_and_folder(host, module, name):
    screen = host.open(_cls(module, name), None, "/plugins/SystemPlugins/NetworkBrowser")
    assert (screen.iface, screen.plugin_path) == (None, "/plugins/SystemPlugins/NetworkBrowser")
    with pytest.raises(TypeError):
        _cls(module, name)(host.session)


def test_wildcard_modules_give_the_hosts_own_objects():
    from enigma import getDesktop
    from Screens.MessageBox import MessageBox
    from Tools.Directories import fileExists
    import Plugins.SystemPlugins.MountManager.plugin as mount
    import Screens.PluginBrowser as browser
    assert not hasattr(mount, "__all__") and not hasattr(browser, "__all__")
    assert mount.getDesktop is getDesktop and mount.config is config
    assert (browser.getDesktop, browser.config, browser.MessageBox, browser.fileExists, browser.Screen) == \
        (getDesktop, config, MessageBox, fileExists, Screen)


def test_plugin_action_keeps_its_mode(host):
    from Screens.PluginBrowser import PluginAction
    screen = host.open(PluginAction, 3)
    assert screen.mode == 3


def test_orbitcc_restarts_without_opening(host):
    from Plugins.Extensions.OrbitCC.plugin import OrbitCC
    OrbitCC(host.session).action()
    (ev,) = host.events("outside.OrbitCC.action")
    assert ev.what == "restart cam" and host.top() is host.session.infobar


@pytest.mark.parametrize("key,answer", [("OK", True), ("EXIT", False)])
def test_backup_screen_answers(host, key, answer):
    from Plugins.SystemPlugins.SoftwareManager.BackupRestore import BackupScreen
    got = []
    screen = host.open_with_callback(got.append, BackupScreen, runBackup=True)
    assert screen.runBackup is True
    host.press(key)
    assert got == [answer]


def test_backup_places_are_box_paths_and_settable(host):
    import Plugins.SystemPlugins.SoftwareManager.BackupRestore as B
    assert B.getBackupPath() == host.root.map("/media/hdd/backup")
    assert B.getOldBackupPath() == host.root.map("/media/hdd/backup_old")
    assert B.getBackupFilename() == "enigma2settingsbackup.tar.gz"
    B.PLACES["filename"] = "other.tar.gz"
    assert B.getBackupFilename() == "other.tar.gz"
    screen = host.open(B.RestoreScreen, runRestore=True)
    assert screen.runRestore is True
    host.reset()
    assert B.getBackupFilename() == "enigma2settingsbackup.tar.gz"


def test_media_scanner_records_and_fails_on_request(host):
    import Plugins.Extensions.MediaScanner.plugin as scanner
    scanner.main(host.session)
    assert host.events("outside.MediaScanner.main")[0].session is host.session
    scanner.fail = OSError("x")
    with pytest.raises(OSError):
        scanner.main(host.session)
    host.reset()
    assert scanner.fail is None


def test_skin_reader_answers_as_set(host):
    import Plugins.Extensions.tManager.ui as ui
    assert ui.Reader().getActiveUi() is True
    for answer in (False, 0, None):
        ui.answer = answer
        assert ui.Reader().getActiveUi() is answer
    host.reset()
    assert ui.answer is True


# ---------------------------------------------------------------- setup menus, capabilities

def test_setup_menu_records_its_key(host):
    from Screens.Setup import Setup, getConfigMenuItem, getSetupTitle
    got = []
    screen = host.open_with_callback(lambda *v: got.append(v), Setup, "UserInterface")
    assert screen.setup == "UserInterface" and screen.getTitle() == getSetupTitle("UserInterface")
    host.press("EXIT")
    assert got == [()]
    assert getSetupTitle("Nothing") == "Nothing"
    # no item of the setup file names it: the host answers ("", None)
    assert getConfigMenuItem("config.ParentalControl.setuppinactive") == ("", None)


def test_capabilities_and_box_items(host):
    assert SystemInfo.get("SWAPbydefault", False) is False and SystemInfo.get("LCDSKINSetup", False) is False
    assert SystemInfo.get("missing", "d") == "d"
    host.system_info["LCDSKINSetup"] = True
    host.box_info["model"] = "other"
    assert SystemInfo["LCDSKINSetup"] is True and BoxInfo.getItem("model") == "other"
    host.reset()
    assert SystemInfo == {"SWAPbydefault": False, "LCDSKINSetup": False} and BoxInfo.getItem("model") == "korvan4k"
    assert BoxInfo.getItem("nothing") is None


def test_plugin_installed_by_its_entry_module(host):
    assert isPluginInstalled("tManager") and isPluginInstalled("OrbitCC")
    assert not isPluginInstalled("Nothing") and not isPluginInstalled("NetworkBrowser")


# ---------------------------------------------------------------- parental guard

class Guarded(Screen, ProtectedScreen):
    skin = """<screen name="Guarded" position="0,0" size="100,100"><widget name="p" position="0,0" size="10,10"/></screen>"""
    protect = True

    def __init__(self, session, twice=False):
        Screen.__init__(self, session)
        ProtectedScreen.__init__(self)
        if twice:
            ProtectedScreen.__init__(self)
        self["p"] = Pixmap()
        self.before_layout = self["p"].instance

    def isProtected(self):
        return self.protect


def test_parental_section_and_its_reset(host):
    pc = config.ParentalControl
    for element in (pc.setuppinactive, pc.configured, pc.config_sections.main_menu,
                    pc.config_sections.context_menus, pc.config_sections.tmanager):
        assert element.value is False
    assert [p.value for p in pc.servicepin] == [0]
    assert pc.retries.servicepin is not None
    del pc.config_sections.tmanager
    host.reset()
    assert config.ParentalControl.config_sections.tmanager.value is False


@pytest.mark.parametrize("pin_active,protect,answer,stays,asked", [
    (False, True, None, True, 0),
    (True, False, None, True, 0),
    (True, True, True, True, 1),
    (True, True, False, False, 1),
    (True, True, None, False, 1),
])
def test_protected_screen_asks_for_the_pin(host, pin_active, protect, answer, stays, asked):
    config.ParentalControl.setuppinactive.value = pin_active
    Guarded.protect = protect
    try:
        host.script(PinInput, answer)
        screen = host.open(Guarded, twice=True)
    finally:
        Guarded.protect = True
    pins = [e for e in host.events("screen.open") if e.cls is PinInput]
    assert len(pins) == asked
    if asked:
        assert pins[0].kwargs["triesEntry"] is config.ParentalControl.retries.servicepin
    assert (host.top() is screen) is stays
    assert screen.__dict__.get("before_layout", None) is None


def test_pixmap_shows_a_picture_file(host, tmp_path):
    import hostsim
    path = str(tmp_path / "a.png")
    hostsim.write_png(path, 4, 4)
    screen = host.open(Guarded)
    screen["p"].instance.setPixmapFromFile(path)
    assert hostsim.pixmap_of(screen["p"]) == path


def test_console_records_show_scripts(host):
    host.open(Console, "T", ["echo"], showScripts=False)
    ev = host.events("console.open")[-1]
    assert ev.kwargs["showScripts"] is False
    assert host.events("screen.open")[-1].kwargs == {"showScripts": False}


# ---------------------------------------------------------------- plugin loading

def make_plugin(monkeypatch, name, where, entries, calls):
    mod = types.ModuleType(name)
    mod.__file__ = "/plugins/%s/plugin.py" % name

    def menu(menuid, **kw):
        calls.append(("menu", menuid, kw))
        return entries if menuid == "mainmenu" else []

    def Plugins(**kwargs):
        calls.append(("Plugins", kwargs))
        return [PluginDescriptor(name=name, where=where, fnc=menu)]
    mod.Plugins = Plugins
    monkeypatch.setitem(sys.modules, name, mod)
    return mod


def test_loading_registers_descriptors_and_builds_menus(host, monkeypatch):
    calls = []
    opened = []
    make_plugin(monkeypatch, "kivtest_a", PluginDescriptor.WHERE_MENU, [("A", opened.append, "a", 5)], calls)
    make_plugin(monkeypatch, "kivtest_b", PluginDescriptor.WHERE_PLUGINMENU, [("B", None, "b", 1)], calls)
    (d,) = host.load_plugin("kivtest_a")
    host.load_plugin("kivtest_b")
    assert calls[0] == ("Plugins", {"path": "/plugins/kivtest_a"})
    assert plugins.getPlugins(PluginDescriptor.WHERE_MENU) == [d]
    assert plugins.getPlugins(where=[PluginDescriptor.WHERE_MENU, PluginDescriptor.WHERE_PLUGINMENU])[0] is d
    assert host.menu_entries("setup") == []
    entries = host.menu_entries("mainmenu")
    assert [e[0] for e in entries] == ["A"] and calls[-1] == ("menu", "mainmenu", {})
    host.pick(entries[0])
    assert opened == [host.session]
    host.reset()
    assert plugins.getPlugins(PluginDescriptor.WHERE_MENU) == []


def test_a_failing_import_is_logged_and_left_out(host, monkeypatch, capsys):
    monkeypatch.setitem(sys.modules, "kivtest_gone", None)
    assert host.load_plugin("kivtest_gone") == []
    assert "Plugin probing error: kivtest_gone" in capsys.readouterr().out
    (w,) = host.take_warnings()
    assert "kivtest_gone" in w
    assert host.events("plugin.load")[0].ok is False


def test_picking_an_entry_that_fails_is_a_crash(host):
    def broken(session):
        raise RuntimeError("x")
    with host.expect_crash() as crashes:
        host.pick(("X", broken, "x", 0))
    assert len(crashes) == 1


def _absent_by_environment():
    import hostsim
    hostsim.start()
    for name in ("Plugins.Extensions.OrbitCC.plugin", "Plugins.Extensions.MediaScanner.plugin"):
        try:
            __import__(name)
        except ImportError:
            pass
        else:
            raise AssertionError(name + " imported")


def test_absent_plugins_by_environment():
    run_fresh(_absent_by_environment,
              {"KIV_SIM_ABSENT": "Plugins.Extensions.OrbitCC.plugin,Plugins.Extensions.MediaScanner.plugin"})


# ---------------------------------------------------------------- package scripts

@pytest.mark.parametrize("script,args,out", [("script/netinfo_script.sh", ["general"], "general\n"),
                                             ("camcycle.sh", [], "")])
def test_package_scripts(script, args, out):
    path = os.path.join(IMAGE_PY, "Plugins", "Extensions", "tManager", script)
    r = subprocess.run([path] + args, capture_output=True, text=True)
    assert (r.returncode, r.stdout) == (0, out)
