"""What the module does when the control panel imports it: the names it binds, the desktop size
and the skin file for that width (each width in an interpreter of its own)."""
import pytest

from fresh import run_fresh

BOUND = ["getImageDistro", "getImageVersion", "getImageBuild", "getDriverDate", "getImageType",
         "getOEVersion", "getImageFolder", "getImageArch", "getMachineBrand", "getMachineName",
         "getDesktop", "_", "resolveFilename", "SCOPE_PLUGINS", "fileExists", "has_ipv6", "Screen",
         "Label", "about", "config", "iNetwork", "List", "ActionMap", "getHWSerial", "getBoxProcType",
         "nimmanager", "KIVpiLayInfo"]
FUNCTIONS = ["getFriendlyNICChipSet", "getLinkSpeed", "getNICChipSet", "getIPv4Method", "getIPMethod",
             "normalize_ipv6", "getAdapterIPv6", "formatIp", "getOPENSSLversion", "getFFMPEGversion",
             "find_rootfssubdir", "read_startup", "getBoxProcTypeName"]
METHODS = ["__init__", "onFinish", "getLatestUpgradeDate", "whichInfo", "keyUp", "keyDown", "summary",
           "get_partitions", "storage", "get_human_size", "nims", "network", "hardware", "software", "team",
           "getImageinstallDate", "getBuildDateString", "getUptime", "skinVersion"]


def test_module_names():
    import socket
    import Plugins.Extensions.tManager.KIVinfo as K
    from Components.About import about
    from Components.Converter.KIVpiLayInfo import KIVpiLayInfo
    from Plugins.Extensions.tManager import _
    for name in BOUND + FUNCTIONS:
        assert hasattr(K, name), name
    assert not hasattr(K, "KIVpuUge")
    assert K.about is about and K.KIVpiLayInfo is KIVpiLayInfo and K._ is _
    assert K.has_ipv6 is socket.has_ipv6
    assert all(name in vars(K.KIVinfo) for name in METHODS)
    assert K.KIVinfo.__bases__ == (K.Screen,)


def _skin_for_desktop():
    import os
    import Plugins.Extensions.tManager.KIVinfo as K
    from Tools.Directories import resolveFilename, SCOPE_PLUGINS
    width, height = (int(n) for n in os.environ["KIV_DESKTOP"].split("x"))
    assert (K.size_width, K.size_height) == (width, height)
    expected = os.path.join(resolveFilename(SCOPE_PLUGINS), "Extensions/tManager/skins/" + os.environ["SKIN"])
    assert K.KIVinfo.skinfile == expected
    with open(expected) as f:
        assert K.KIVinfo.skin == f.read()
    import hostsim
    host = hostsim.start()
    s = host.open(K.KIVinfo)
    assert host.events("screen.layout")[-1].skin_name == "KIVinfo"
    assert s["myText"].instance is not None


@pytest.mark.parametrize("desktop,skin", [
    ("1920x1080", "kivinfo_skin_1080.xml"),
    ("2560x1440", "kivinfo_skin_1080.xml"),
    ("1919x1080", "kivinfo_skin_720.xml"),
    ("1280x720", "kivinfo_skin_720.xml"),
])
def test_skin_by_desktop_width(desktop, skin):
    run_fresh(_skin_for_desktop, {"KIV_DESKTOP": desktop, "SKIN": skin})


def _missing_converter_fails_the_import():
    import hostsim
    hostsim.start()
    try:
        import Plugins.Extensions.tManager.KIVinfo  # noqa: F401
    except ImportError:
        pass
    else:
        raise AssertionError("the import went through without the converter")


def test_missing_converter_fails_the_import():
    run_fresh(_missing_converter_fails_the_import, {"KIV_SIM_ABSENT": "Components.Converter.KIVpiLayInfo"})
