"""The module as the host loads it: the names it binds, its constants, the descriptor and the
main-menu entry, the skin for the desktop's width, and that a missing outside plugin leaves the
entry (each in an interpreter of its own)."""
import pytest

from fresh import run_fresh

# the host's core only: the outside names the rows open are looked up when a row is chosen
BOUND = ["_", "sub", "listdir", "join", "dirname", "exists", "modules", "rmtree", "Screen", "Label", "about",
         "SystemInfo", "popen", "statvfs", "path", "Button", "Pixmap", "LoadPixmap", "List", "MessageBox",
         "ActionMap", "PluginDescriptor", "ProtectedScreen", "fileExists", "resolveFilename", "SCOPE_PLUGINS",
         "getDesktop", "config"]
METHODS = ["__init__", "isProtected", "getCurrentEntry", "selChanged", "selExtraChanged", "keyLeft", "keyRight",
           "keyUp", "keyDown", "exit", "buildListEntry", "tManagerMainMenu", "ID_cam", "ID_software", "ID_plugins",
           "ID_osdgui", "ID_keyboard", "ID_network", "ID_devicemanager", "ID_scripts", "keyOk", "CCcamInfoCallback",
           "getCurrentSoftcam", "checkDevices", "openSetup", "menuClosed", "backupDone", "startRestore",
           "getSkinList", "getPluginList", "removeSkin", "removePlugin", "about"]


@pytest.fixture
def P():
    """The module, imported here: the fresh interpreters of this file import it after the host
    started (or find it absent)."""
    import Plugins.Extensions.tManager.plugin as module
    return module


def test_names_constants_and_class(P):
    import os
    import re
    import shutil
    import sys
    import enigma
    from Components.Sources.List import List
    from Components.SystemInfo import SystemInfo
    from Components.config import config
    from Plugins.Extensions.tManager import _
    from Screens.Screen import Screen
    from Screens.ParentalControlSetup import ProtectedScreen
    for name in BOUND:
        assert hasattr(P, name), name
    assert P._ is _ and P.List is List and P.SystemInfo is SystemInfo
    assert P.getDesktop is enigma.getDesktop and P.config is config
    assert (P.sub, P.listdir, P.rmtree, P.modules, P.path) == (re.sub, os.listdir, shutil.rmtree, sys.modules, os.path)
    assert P.version == "3.3"
    assert P.netinfo_script == "/usr/lib/enigma2/python/Plugins/Extensions/tManager/script/netinfo_script.sh"
    assert P.bcolors.__bases__ == (object,)
    assert (P.bcolors.YELLOW, P.bcolors.BLUE, P.bcolors.WHITE) == ("\\c00ffbf00", "\\c000e6583", "\\c00ffffff")
    assert P.tManager.__bases__ == (Screen, ProtectedScreen)
    assert all(name in vars(P.tManager) for name in METHODS)


def test_descriptor_built_anew_each_call(P):
    from Plugins.Plugin import PluginDescriptor
    first, second = P.Plugins(), P.Plugins(path="/x", other=1)
    assert first is not second and len(first) == len(second) == 1
    for d in (first[0], second[0]):
        assert (d.name, d.description, d.where, d.icon) == ("tManager", "Be good manager of your STB",
                                                            [PluginDescriptor.WHERE_MENU], None)
        assert d.fnc is P.menuPanel
    assert first[0] is not second[0]
    with pytest.raises(TypeError):
        P.Plugins("positional")


@pytest.mark.parametrize("menu_id,listed", [("mainmenu", True), ("setup", False), ("MainMenu", False),
                                            ("", False), (b"mainmenu", False), (None, False)])
def test_menu_entry_only_in_the_main_menu(P, menu_id, listed):
    entries = P.menuPanel(menu_id)
    assert entries == ([("tManager", P.main, "tManager", -100)] if listed else [])
    assert P.menuPanel(menuid=menu_id, extra=1) == entries


def test_texts_of_the_entry_are_translated(P, host):
    host.translation("mark")
    assert P.menuPanel("mainmenu")[0][0] == "\u00abtManager\u00bb"
    d = P.Plugins()[0]
    assert (d.name, d.description) == ("\u00abtManager\u00bb", "\u00abBe good manager of your STB\u00bb")


def test_main_opens_the_panel_with_its_defaults(P, host, root):
    P.main(host.session, extra=1)
    host.run_pending()
    panel = host.top()
    assert isinstance(panel, P.tManager)
    opened = host.events("screen.open")[-1]
    assert (opened.cls, opened.args, opened.kwargs, opened.with_callback) == (P.tManager, (), {}, False)


@pytest.mark.parametrize("names,answer", [(["oscam.sh"], True), (["readme.txt"], False), ([], False),
                                          (["x.shell"], True), (["a", "oscam.sh.bak"], True)])
def test_check_softcam(P, host, names, answer):
    host.root.mkdir("/usr/script/cam")
    for n in names:
        host.root.write("/usr/script/cam/" + n, "")
    assert P.Check_Softcam() is answer


def test_check_softcam_without_its_folder(P, host, capfd):
    assert P.Check_Softcam() is None
    out = capfd.readouterr().out
    assert "[Errno 2] No such file or directory: '%s'" % host.root.map("/usr/script/cam") in out


# ---------------------------------------------------------------- fresh interpreters

def _skin_for_desktop():
    import os
    import hostsim
    from Tools.Directories import resolveFilename, SCOPE_PLUGINS
    import Plugins.Extensions.tManager.plugin as P
    width = int(os.environ["KIV_DESKTOP"].split("x")[0])
    expected = os.path.join(resolveFilename(SCOPE_PLUGINS), "Extensions/tManager/skins/" + os.environ["SKIN"])
    assert P.tManager.sz_w == width
    assert P.tManager.skinfile == expected
    with open(expected) as f:
        assert P.tManager.skin == f.read()
    host = hostsim.start()
    panel = host.open(P.tManager)
    assert host.events("screen.layout")[-1].skin_name == "tManager"
    for name in ("title", "description", "countR", "up", "down", "myPic0", "myPic1"):
        assert panel[name].instance is not None, name
    window = panel.instance.size()
    for name in ("title", "description", "countR", "up", "down", "myPic0", "myPic1"):
        inst = panel[name].instance
        p, s = inst.position(), inst.size()
        assert 0 <= p.x() and p.x() + s.width() <= window.width(), name
        assert 0 <= p.y() and p.y() + s.height() <= window.height(), name


@pytest.mark.parametrize("desktop,skin", [
    ("1920x1080", "tManager_skin_1080.xml"),
    ("2560x1440", "tManager_skin_1080.xml"),
    ("3840x2160", "tManager_skin_1080.xml"),
    ("1919x1080", "tManager_skin_720.xml"),
    ("1280x720", "tManager_skin_720.xml"),
    ("1024x576", "tManager_skin_720.xml"),
    ("720x576", "tManager_skin_720.xml"),
])
def test_skin_by_desktop_width(desktop, skin):
    run_fresh(_skin_for_desktop, {"KIV_DESKTOP": desktop, "SKIN": skin})


def _absent_module_leaves_the_entry():
    import hostsim
    host = hostsim.start()
    assert [d.name for d in host.load_plugin("Plugins.Extensions.tManager.plugin")] == ["tManager"]
    assert [e[2] for e in host.menu_entries("mainmenu")] == ["tManager"]
    assert [e.ok for e in host.events("plugin.load")] == [True]


@pytest.mark.parametrize("absent", [
    "Plugins.Extensions.OrbitCC.plugin",
    "Plugins.Extensions.CorvelConfig.CorvelConfig",
    "Plugins.SystemPlugins.MountManager.plugin",
    "Plugins.SystemPlugins.KeymapSelection.plugin",
    "Plugins.SystemPlugins.NetworkWizard.NetworkWizard",
    "Plugins.SystemPlugins.NetworkBrowser.MountManager",
    "Plugins.SystemPlugins.NetworkBrowser.NetworkBrowser",
    "Plugins.SystemPlugins.SoftwareManager.BackupRestore",
    "Plugins.Extensions.tManager.ui",
    "Plugins.Extensions.tManager.scriptman",
    "Plugins.Extensions.tManager.tarne2swap",
    "Plugins.Extensions.tManager.KIVinfo",
    "Screens.PluginBrowser",
    "Screens.CCcamInfo",
    "boxbranding",
])
def test_an_absent_outside_module_leaves_the_panel_entry(absent):
    run_fresh(_absent_module_leaves_the_entry, {"KIV_SIM_ABSENT": absent})


def _without_a_desktop_the_import_fails():
    import enigma
    del enigma.getDesktop
    try:
        import Plugins.Extensions.tManager.plugin  # noqa: F401
    except ImportError as e:
        assert "getDesktop" in str(e)
    else:
        raise AssertionError("the class was made without a desktop")
    import sys
    assert "Plugins.Extensions.tManager.plugin" not in sys.modules


def test_without_a_desktop_the_import_fails():
    run_fresh(_without_a_desktop_the_import_fails)
