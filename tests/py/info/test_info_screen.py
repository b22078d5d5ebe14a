"""The information screen: header, first show, the seven rows and their keys, the show hook,
and failing sources kept inside the screen."""
import pytest

import Plugins.Extensions.tManager.KIVinfo as K
from Components.Label import Label
from Screens.Screen import Screen

from info import samples

ROWS = [("Summary", "summary"), ("Storage", "storage"), ("Network", "network"), ("Nims", "nims"),
        ("Hardware", "hardware"), ("Software", "software"), ("Team", "team")]
FIRST_LINES = ["Free memory: ", "Intern: ", "Link: ", "Tuner A: ", "Box: ", "Enigma2: ", "TarnE2 support: "]


def page(screen):
    return screen["myText"].getText()


def walk_to(host, screen, row):
    for _ in range(row):
        host.press("DOWN")
    assert screen["list"].getCurrent()[1] == ROWS[row][1]


def test_first_show_fills_the_header_and_shows_the_summary(scripted):
    host = scripted
    host.root.write("/etc/upgrade-date", "2025-03-01 12:00\n")
    host.translation("mark")
    s = host.open(K.KIVinfo)
    assert s["list"].list == [("\u00ab%s\u00bb" % label, pid) for label, pid in ROWS]
    assert s["list"].getIndex() == 0
    assert s.skinName == "KIVinfo" and s.session is host.session
    assert s.OS == "tarne2 - v.6.5"
    assert s["imageInfo"].getText() == "tarne2 - v.6.5 - 001"
    assert s["lastUpgrade"].getText() == "2025-03-01 12:00\n"        # unstripped
    assert s["MemFreeShort"].getText() == "391 MB (39%)"
    assert s["cpuUsage"].getText() == "\u00abSystem CPU usage: \u00bb"  # the caption, no figure
    assert page(s).startswith("\u00abFree memory: \u00bb391 MB\n")
    assert isinstance(s["myText"], Label) and s["myActionsMap"].prio == -1
    assert sorted(s["myActionsMap"].contexts) == ["ColorActions", "DirectionActions", "SetupActions"]


@pytest.mark.parametrize("make", [
    None,                                                        # absent
    lambda root: root.mkdir("/etc/upgrade-date"),                # unreadable
    lambda root: root.write("/etc/upgrade-date", b"\xff\xfe\n"),  # no text
])
def test_last_upgrade_empty_without_a_readable_file(info, host, make):
    if make:
        make(host.root)
    host.press("OK")
    assert info.getLatestUpgradeDate() == ""
    assert info["lastUpgrade"].getText() == ""


def test_keys_walk_the_seven_pages(scripted):
    host = scripted
    samples.write_mounts(host.root)
    host.nims.extend([{"name": "BCM4506", "type": "DVB-S2"}])
    s = host.open(K.KIVinfo)
    assert page(s).startswith(FIRST_LINES[0])
    for row in range(1, 7):
        host.press("DOWN")
        assert s["list"].getCurrent() == ROWS[row]
        assert page(s).startswith(FIRST_LINES[row]), page(s)
    host.press("DOWN")                       # the last row stays: the list does not wrap
    assert s["list"].getIndex() == 6 and page(s).startswith(FIRST_LINES[6])
    for row in range(5, -1, -1):
        host.press("UP")
        assert page(s).startswith(FIRST_LINES[row])
    host.press("UP")
    assert s["list"].getIndex() == 0 and page(s).startswith(FIRST_LINES[0])


@pytest.mark.parametrize("key", ["OK", "GREEN"])
def test_ok_and_green_compute_the_page_again(info, host, key):
    assert "System uptime: 2 hours 5 minutes\n" in page(info)
    host.about["getBoxUptime"] = "3 hours 0 minutes"
    host.press(key)
    assert "System uptime: 3 hours 0 minutes\n" in page(info)
    assert info["list"].getIndex() == 0


def test_team_page_shown_again_unchanged(info, host):
    walk_to(host, info, 6)
    first = page(info)
    lines = first.split("\n")
    assert len(lines) == 3 and lines[2] == ""
    assert all(line.startswith("TarnE2 support: http") for line in lines[:2])
    host.press("OK")
    assert page(info) == first


@pytest.mark.parametrize("key", ["RED", "EXIT"])
def test_red_and_exit_close_without_a_result(scripted, key):
    host = scripted
    results = []
    host.open_with_callback(lambda *r: results.append(r), K.KIVinfo)
    host.press(key)
    assert results == [()]
    assert not isinstance(host.top(), K.KIVinfo)


class Cover(Screen):
    skin = '<screen name="Cover" size="100,100"><widget name="t" size="100,30"/></screen>'

    def __init__(self, session):
        Screen.__init__(self, session)
        self["t"] = Label("cover")


def test_every_show_fills_the_header_and_the_page_again(info, host):
    walk_to(host, info, 5)
    host.open(Cover)
    host.branding["getImageVersion"] = "6.6"
    host.answer(None, Cover)
    assert info["imageInfo"].getText() == "tarne2 - v.6.6 - 001"
    assert "Version: 6.6 - build 001" in page(info)


class Failing:
    """A host object whose every call raises."""

    def __getattr__(self, name):
        def call(*args, **kwargs):
            raise RuntimeError("source gone")
        return call


class Nims:
    def getSlotCount(self):
        return 2

    def getNim(self, i):
        raise IndexError("list index out of range")

    getNimName = getNim


@pytest.mark.parametrize("row,name,replacement", [
    (2, "iNetwork", Failing()),
    (3, "nimmanager", Nims()),
    (0, "about", Failing()),
    (0, "KIVpiLayInfo", lambda type: Failing()),
])
def test_a_failing_source_shows_no_info_under_the_new_row(info, host, monkeypatch, capsys, row, name,
                                                           replacement):
    samples.write_mounts(host.root)
    walk_to(host, info, row - 1 if row else 1)
    previous = page(info)
    monkeypatch.setattr(K, name, replacement)
    host.press("DOWN" if row else "UP")
    assert info["list"].getIndex() == row
    assert page(info) == "No Info" != previous
    assert "KIVinfo - KIVinfo.whichInfo: " in capsys.readouterr().out


@pytest.mark.parametrize("row,host_answer", [
    (4, ("getCPUInfoString", ("ARMv7", "1500 MHz", "4"))),      # three items, not four
    (2, None),                                                   # an adapter name that is no text
])
def test_answers_of_another_form_show_no_info(info, host, capsys, row, host_answer):
    if host_answer:
        host.about[host_answer[0]] = host_answer[1]
    else:
        host.network["getConfiguredAdapters"] = ["eth0"]
        host.network["getAdapterName"] = {"eth0": 7}
    walk_to(host, info, row)
    assert page(info) == "No Info"
    assert "KIVinfo - KIVinfo.whichInfo: " in capsys.readouterr().out


@pytest.mark.parametrize("row,host_answer,shown", [
    (0, ("getKernelVersionString", None), "Operating system: tarne2 - v.6.5 (kernel ) \n"),
    (5, ("getPythonVersionString", None), "\nPython: \n"),
    # the common images' processor record is one text
    (4, ("getCPUInfoString", "Broadcom BCM7252s 1700 MHz (2 cores) 45\u00b0C"),
     "\nCPU: Broadcom BCM7252s 1700 MHz (2 cores) 45\u00b0C\n"),
])
def test_a_getter_without_a_value_on_this_image_leaves_the_page(info, host, capsys, row, host_answer, shown):
    host.about[host_answer[0]] = host_answer[1]
    host.root.write("/proc/mounts", "/dev/root / ext4 rw 0 0\n")     # the storage page on the way
    walk_to(host, info, row)
    host.press("OK")
    assert shown in page(info)
    assert "whichInfo" not in capsys.readouterr().out


def test_an_about_without_the_receivers_getters_leaves_the_pages(info, host, capsys, monkeypatch):
    """The common image family's Components.About has no getCPUSerial, getVersionFromOpkg or
    GetIPsFromNetworkInterfaces: the fields stay empty."""
    from Components import About
    for name in ("getCPUSerial", "getVersionFromOpkg", "GetIPsFromNetworkInterfaces"):
        monkeypatch.delattr(About, name)
    host.stb["getHWSerial"] = "unknown"
    host.root.write("/proc/mounts", "/dev/root / ext4 rw 0 0\n")
    host.press("OK")
    assert "IP address: Operating system: " in page(info)
    walk_to(host, info, 4)
    assert "\nHW Serial: \n" in page(info)
    host.press("DOWN")
    assert page(info).startswith("Enigma2: ")
    assert "whichInfo" not in capsys.readouterr().out


def test_a_translation_without_the_count_shows_no_info(info, host, monkeypatch, capsys):
    monkeypatch.setattr(K, "_", lambda text: "Restarts\n" if "%d" in text else text)
    host.press("OK")
    assert page(info) == "No Info"
    assert "TypeError" in capsys.readouterr().out


def test_header_sources_fail_one_by_one(scripted, monkeypatch, capsys):
    host = scripted

    def broken():
        raise RuntimeError("no branding")

    monkeypatch.setattr(K, "getImageBuild", broken)
    s = host.open(K.KIVinfo)
    assert s["imageInfo"].getText() == ""              # its line failed
    assert s["cpuUsage"].getText() == "System CPU usage: "
    assert s["MemFreeShort"].getText() == "391 MB (39%)"
    assert page(s).startswith("Free memory: ")         # the page still shows
    assert "KIVinfo - KIVinfo.onFinish: RuntimeError: no branding" in capsys.readouterr().out


def test_page_methods_let_their_failures_reach_the_caller(info, monkeypatch):
    monkeypatch.setattr(K, "iNetwork", Failing())
    with pytest.raises(RuntimeError, match="source gone"):
        info.network()
    # whichInfo is the boundary: it never raises
    assert info.whichInfo() is None
