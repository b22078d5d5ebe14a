"""Stand-in stage for system information: the List source, `about`, `iNetwork`, `nimmanager`,
Tools.StbHardware, boxbranding, the GStreamer version, the image converters, OpenWebif's
defaults, the two configuration entries and the control panel's `_`. Unscripted answers come
from the box's files under KIV_ROOT."""
import pytest

import boxbranding
import enigma
from Components.About import about
from Components.Converter.KIVpiLayInfo import KIVpiLayInfo
from Components.Converter.KIVpuUge import KIVpuUge
from Components.Label import Label
from Components.NimManager import nimmanager
from Components.Network import iNetwork
from Components.Sources.List import List
from Components.config import config
from Screens.Screen import Screen
from Tools import StbHardware

from fresh import run_fresh
from info import samples

ROWS = [("r%d" % i, i) for i in range(25)]


# ---------------------------------------------------------------- List source

def test_list_cursor_without_a_renderer():
    calls = []
    lst = List(list(ROWS[:3]))
    lst.onSelectionChanged.append(lambda: calls.append(lst.index))
    assert calls == [] and lst.getCurrent() == ("r0", 0) and lst.count() == 3
    lst.up()
    assert lst.index == 0 and calls == [0]           # no wrap; the hooks still run
    lst.down(), lst.down(), lst.down()
    assert lst.getCurrent() == ("r2", 2) and calls == [0, 1, 2, 2]
    lst.index = 99
    assert lst.getIndex() == lst.getSelectedIndex() == 2
    lst.setIndex(-5)
    assert lst.index == 0
    assert lst.style == "default"


def test_list_wraps_and_pages_of_ten_when_not_rendered():
    lst = List(list(ROWS), enableWrapAround=True)
    lst.up()
    assert lst.index == 24
    lst.down()
    assert lst.index == 0
    lst.pageDown()
    assert lst.index == 10
    lst.pageUp()
    assert lst.index == 0
    lst.pageUp()                                      # wraps from the first row
    assert lst.index == 24
    plain = List(list(ROWS))
    plain.pageUp()
    assert plain.index == 0
    plain.index = 20
    plain.pageDown()
    assert plain.index == 24


def test_list_rows_replaced_or_updated():
    calls = []
    lst = List(list(ROWS[:5]))
    lst.onSelectionChanged.append(lambda: calls.append(lst.index))
    lst.index = 4
    lst.updateList(list(ROWS[:3]))
    assert lst.index == 2 and lst.getCurrent() == ("r2", 2)
    lst.setList(list(ROWS[:4]))
    assert lst.index == 0
    lst.modifyEntry(0, ("changed", 0))
    assert lst.getCurrent() == ("changed", 0) and lst.list[0] == ("changed", 0)
    assert calls == [4, 2, 0, 0]
    lst.list = []
    assert lst.getCurrent() is None and lst.count() == 0


class Listed(Screen):
    skin = ('<screen name="Listed" size="400,300">'
            '<widget source="list" render="Listbox" size="200,120" itemHeight="30" />'
            '<widget name="shown" size="200,30" position="200,0" /></screen>')

    def __init__(self, session):
        Screen.__init__(self, session)
        self["list"] = List(list(ROWS))
        self["shown"] = Label()
        self["list"].onSelectionChanged.append(lambda: self["shown"].setText(self["list"].getCurrent()[0]))


def test_list_shown_by_its_renderer(host):
    s = host.open(Listed)
    lst = s["list"]
    renderer = [r for r in s._hs_renderers if r[0] == "list"][0][2]
    assert renderer._content._list is lst.list
    lst.pageDown()                        # the renderer's page: 120 / 30 rows
    assert lst.index == 4 and renderer.getCurrentIndex() == 4
    host.press("DOWN")                    # the native list's own keys move the source too
    assert lst.index == 5 and s["shown"].getText() == "r5"
    host.answer(None)


# ---------------------------------------------------------------- about, converters, GStreamer

def test_about_from_the_box(host):
    host.root.write("/proc/cpuinfo", samples.CPUINFO_ARM)
    host.root.write("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "1600000\n")
    host.root.write("/proc/stb/fp/temp_sensor_avs", "48\n")
    host.root.write("/proc/uptime", "90061.37 300000.00\n")
    host.root.write("/proc/version", "Linux version 4.4.35 (oe-user@oe-host) (gcc version 9.3.0 (GCC) ) "
                                     "#1 SMP Mon Jan 6 10:00:00 UTC 2025\n")
    host.root.write("/etc/install", "20240517\n")
    host.root.write("/var/lib/opkg/info/ffmpeg.control", samples.control("ffmpeg", "6.1.1"))
    assert about.getCPUInfoString() == ("ARMv7 Processor rev 5 (v7l)", "1600 MHz", "4", "48 \u00b0C")
    assert about.getCPUSerial() == "31a6c2f0d4b5e817"
    assert about.getBoxUptime() == "1 day 1 hour 1 minute"
    assert about.getKernelVersionString() == "4.4.35"
    assert about.getGccVersion() == "9.3.0"
    assert about.getFlashDateString() == "2024-05-17"
    assert about.getVersionFromOpkg("ffmpeg") == "6.1.1"
    assert about.getVersionFromOpkg("openssl") == ""
    assert about.getSystemTemperature() == ""
    assert about.GetIPsFromNetworkInterfaces() == []


def test_about_on_an_empty_box(host):
    assert about.getKernelVersionString() == "unknown"
    assert about.getFlashDateString() == "unknown"
    assert about.getBoxUptime() == "-"
    assert about.getCPUInfoString()[2:] == ("1", "")
    assert about.getGccVersion() == ""


def test_about_answers_scripted_until_reset(host):
    host.about["getKernelVersionString"] = "5.15"
    host.about["getVersionFromOpkg"] = {"openssl": "3.2"}
    host.about["GetIPsFromNetworkInterfaces"] = lambda: [("eth0", "10.0.0.2")]
    assert about.getKernelVersionString() == "5.15"
    assert about.getVersionFromOpkg("openssl") == "3.2" and about.getVersionFromOpkg("ffmpeg") == ""
    assert about.GetIPsFromNetworkInterfaces() == [("eth0", "10.0.0.2")]
    assert enigma.getGStreamerVersionString() == "GStreamer 1.22.0"
    host.about["getGStreamerVersionString"] = "GStreamer 1.24.2"
    assert enigma.getGStreamerVersionString() == "GStreamer 1.24.2"
    host.reset()
    assert about.getKernelVersionString() == "unknown"
    assert enigma.getGStreamerVersionString() == "GStreamer 1.22.0"


@pytest.mark.parametrize("cls", [KIVpiLayInfo, KIVpuUge])
def test_converters_from_meminfo_and_cpuinfo(host, cls):
    host.root.write("/proc/meminfo", samples.MEMINFO)
    host.root.write("/proc/cpuinfo", samples.CPUINFO_ARM)
    figures = {t: cls(t).getText() for t in ("MemFree,Short", "MemFree,Supershort", "RAMtotal", "RAMfree",
                                             "cpuArch", "HddTemp", "NoSuchType")}
    assert figures == {"MemFree,Short": "382 MB (39%)", "MemFree,Supershort": "382 MB", "RAMtotal": "970 MB",
                       "RAMfree": "382 MB", "cpuArch": "ARMv7", "HddTemp": "", "NoSuchType": ""}
    host.converters["HddTemp"] = "41\u00b0C"
    assert cls("HddTemp").getText() == "41\u00b0C"


# ---------------------------------------------------------------- network, tuners, hardware

def test_network_from_the_box(host):
    samples.write_net(host.root)
    assert iNetwork.getConfiguredAdapters() == ["eth0", "wlan0"]     # up, not the loopback
    host.root.write("/sys/class/net/wlan0/operstate", "down\n")
    assert iNetwork.getConfiguredAdapters() == ["eth0"]
    assert iNetwork.getAdapterName("eth0") == "eth0"
    get = iNetwork.getAdapterAttribute
    assert get("eth0", "mac") == "00:1a:2b:3c:4d:5e"
    assert get("eth0", "gateway") == [192, 168, 1, 1]
    assert get("eth0", "dhcp") is True and get("wlan0", "dhcp") is False
    assert get("eth0", "ip") is None                 # a sample adapter: no kernel to ask
    assert get("eth5", "mac") is None and get("eth0", "nokey") is None


def test_network_scripted(host):
    samples.write_net(host.root)
    host.network["getConfiguredAdapters"] = ["eth1"]
    host.network["getAdapterName"] = {"eth1": "LAN"}
    host.network["getAdapterAttribute"] = {"eth0": {"ip": [10, 0, 0, 2]}}
    assert iNetwork.getConfiguredAdapters() == ["eth1"] and iNetwork.getAdapterName("eth1") == "LAN"
    assert iNetwork.getAdapterAttribute("eth0", "ip") == [10, 0, 0, 2]
    assert iNetwork.getAdapterAttribute("eth0", "mac") == "00:1a:2b:3c:4d:5e"


def test_tuners_from_the_box_or_scripted(host):
    assert nimmanager.getSlotCount() == 0
    host.root.write("/proc/bus/nim_sockets", samples.NIM_SOCKETS)
    assert nimmanager.getSlotCount() == 2
    assert [nimmanager.getNim(i).getSlotName() for i in range(2)] == ["Tuner A", "Tuner B"]
    assert nimmanager.getNimName(1) == "Si2166D" and nimmanager.getNim(0).getFriendlyType() == "DVB-S2"
    with pytest.raises(IndexError):
        nimmanager.getNim(2)
    host.nims.append({"slot": "Slot X", "name": "T", "type": "DVB-T2"})
    assert nimmanager.getSlotCount() == 1 and nimmanager.getNim(0).getSlotName() == "Slot X"


def test_stb_hardware(host):
    assert StbHardware.getHWSerial() == "unknown" and StbHardware.getBoxProcType() == "unknown"
    host.root.write("/proc/stb/info/sn", "KV4K-0042\n")
    host.root.write("/proc/stb/info/type", "11\n")
    assert StbHardware.getHWSerial() == "KV4K-0042" and StbHardware.getBoxProcType() == "11"
    host.stb["getHWSerial"] = ""
    assert StbHardware.getHWSerial() == ""


def test_boxbranding_whole(host):
    expected = {"getImageVersion": "6.5", "getImageDistro": "tarne2", "getImageBuild": "001",
                "getImageType": "release", "getOEVersion": "OE-Alliance 5.5", "getDriverDate": "20250101",
                "getImageFolder": "korvan", "getImageArch": "cortexa15hf-neon-vfpv4",
                "getMachineBrand": "Korvan", "getMachineName": "4K", "getBoxType": "korvan4k",
                "getBrandOEM": "korvan"}
    assert {name: getattr(boxbranding, name)() for name in expected} == expected
    host.branding["getMachineName"] = "4K Pro"
    assert boxbranding.getMachineName() == "4K Pro"


# ---------------------------------------------------------------- settings, packages

def test_configuration_entries_and_the_panels_translation(host):
    from Plugins.Extensions.tManager import _
    assert config.misc.startCounter.value == 0
    assert config.skin.primary_skin.value == "Corvel/skin.xml"
    assert _("Team") == "Team"
    host.translation("mark")
    assert _("Team") == "\u00abTeam\u00bb"


def test_openwebif_defaults():
    from Plugins.Extensions.OpenWebif.controllers.defaults import OPENWEBIFVER
    assert OPENWEBIFVER == "OWIF 2.2.0"


def _openwebif_absent():
    import hostsim
    hostsim.start()
    try:
        from Plugins.Extensions.OpenWebif.controllers.defaults import OPENWEBIFVER  # noqa: F401
    except ImportError:
        return
    raise AssertionError("OpenWebif imported although absent")


def test_openwebif_absent():
    run_fresh(_openwebif_absent, {"KIV_SIM_ABSENT": "Plugins.Extensions.OpenWebif.controllers.defaults"})
