"""The softcam line from /etc/clist.list and the storage text from /proc/partitions, as the Cam
Manager and Device Manager rows show them."""
import os

import pytest

from panelfix import YELLOW, rows, titles, to_category

DISKS = "There is some devices pluged in your box. Press OK to open Mount Manager."
NO_DISK = ("There is no USB/HDD connected to your box. But you can open Mount Manager and manualy manage your "
           "devices if you press OK button.")
HEADER = "major minor  #blocks  name\n\n"


@pytest.mark.parametrize("content,line,family", [
    (None, "no", None),
    ("", "no", None),
    ("oscam", "oscam", "oscam"),
    ("no", "no", "unkown"),
    ("no\n", "no\n", "unkown"),
    ("CCcam 2.3.0", "CCcam 2.3.0", "cccam"),
    ("ncam", "ncam", "unkown"),
    ("oscam\ncccam", "cccam", "cccam"),
    ("OSCam_11.700", "OSCam_11.700", "oscam"),
    ("my_oscam", "my_oscam", "unkown"),
    (b"osc\xe4m", "osc\ufffdm", "unkown"),
])
def test_softcam_line(host, panel, content, line, family):
    if content is not None:
        host.root.write("/etc/clist.list", content)
    panel.getCurrentSoftcam()
    assert panel.predefiniraniTXT == "Active CAM: "
    assert panel.currSoftcam == "Active CAM: " + line
    if family is None:
        assert not hasattr(panel, "ActiveCAM")
    else:
        assert panel.ActiveCAM == family


def test_a_missing_file_keeps_the_last_family(host, panel):
    host.root.write("/etc/clist.list", "oscam")
    panel.getCurrentSoftcam()
    os.remove(host.root.map("/etc/clist.list"))
    panel.getCurrentSoftcam()
    assert (panel.currSoftcam, panel.ActiveCAM) == ("Active CAM: no", "oscam")


def test_a_folder_in_place_of_the_file(host, panel):
    host.root.mkdir("/etc/clist.list")
    panel.getCurrentSoftcam()
    assert panel.currSoftcam == "Active CAM: no"


def test_cam_manager_shows_the_line_each_time(host, panel):
    host.root.write("/etc/clist.list", "oscam")
    to_category(host, panel, "ID_software")
    to_category(host, panel, "ID_cam")
    assert titles(panel)[6] == YELLOW + "Active CAM: oscam"
    host.root.write("/etc/clist.list", "CCcam")
    to_category(host, panel, "ID_software")
    to_category(host, panel, "ID_cam")
    assert titles(panel)[6] == YELLOW + "Active CAM: CCcam" and panel.ActiveCAM == "cccam"


@pytest.mark.parametrize("table,text", [
    (HEADER + "   8        0  976762584 sda\n   8        1  976760832 sda1\n", DISKS),
    (HEADER + " 179        0    7634944 mmcblk0\n 179        1      65536 mmcblk0p1\n", NO_DISK),
    (HEADER + "   8        1  976760832 sda1\n", NO_DISK),
    (HEADER + "   3        0      1000 hdb\n  31        3       4096 mtdblock3\n", DISKS),
    (HEADER + "   8       16      1000 sdaa\n", NO_DISK),
    (None, NO_DISK),
    (b"   8 0 100 sd\xff\n", DISKS),      # three characters once decoded
])
def test_storage_text(host, panel, table, text, capfd):
    if table is not None:
        host.root.write("/proc/partitions", table)
    to_category(host, panel, "ID_devicemanager")
    assert panel.checkMountText == text
    assert rows(panel)[0][1:] == ("Mount Manager", text, "ID_mountmanager")
    if table is None:
        assert "tManager - tManager.checkDevices: [Errno 2]" in capfd.readouterr().out


def test_storage_text_translated_twice(host, panel):
    host.translation("mark")
    host.root.write("/proc/partitions", HEADER + "   8 0 100 sda\n")
    panel.checkDevices()
    assert panel.checkMountText == "\u00ab" + DISKS + "\u00bb"
    to_category(host, panel, "ID_devicemanager")
    assert rows(panel)[0][2] == "\u00ab\u00ab" + DISKS + "\u00bb\u00bb"
