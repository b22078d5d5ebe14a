"""The storage page over a real mount table and real folders, and the tuner page."""
import os
import re

import pytest

import Plugins.Extensions.tManager.KIVinfo as K

from info import samples


def page(screen):
    return screen["myText"].getText()


def sizes(host, box_path):
    st = os.statvfs(host.root.map(box_path))
    total, free = st.f_blocks * st.f_frsize, st.f_bavail * st.f_frsize

    def human(n):
        for unit in ("B", "KB", "MB", "GB", "TB"):
            if n < 1024:
                return "%.1f %s" % (n, unit)
            n /= 1024
        return "%.1f PB" % n
    return "Total: %s - Free: %s" % (human(total), human(free))


def test_partitions_block_devices_only_in_table_order(info, host):
    samples.write_mounts(host.root)
    root_device, disks = info.get_partitions()
    assert root_device == "/dev/root"
    assert [(p.device, p.mountpoint) for p in disks] == [("/dev/sda1", "/media/hdd"),
                                                         ("/dev/sdb1", "/media/My Disk")]
    assert disks[0].fstype == "ext4" and disks[0].opts == "rw,relatime"


def expected_storage(host):
    return ("\u00abIntern: \u00bb\n"
            "Flash (/dev/root) - %s\n\n"
            "\u00abExtern: \u00bb\n"
            "/media/hdd (/dev/sda1) - %s\n"
            "/media/My Disk (/dev/sdb1) - %s\n"
            % (sizes(host, "/"), sizes(host, "/media/hdd"), sizes(host, "/media/My Disk")))


@pytest.mark.usefixtures("user_language")
def test_storage_page(info, host):
    samples.write_mounts(host.root)
    host.translation("mark")
    before = expected_storage(host)
    info.storage()
    # other writers on this disk may move the free space across a rounding step meanwhile
    assert page(info) in (before, expected_storage(host))


@pytest.mark.parametrize("on_class", [True, False])
def test_a_replaced_get_human_size_writes_the_sizes(info, host, monkeypatch, on_class):
    samples.write_mounts(host.root)
    if on_class:
        monkeypatch.setattr(K.KIVinfo, "get_human_size", lambda self, size, precision=2: "%d/%d" % (size, precision))
    else:
        monkeypatch.setattr(info, "get_human_size", lambda size, precision=2: "%d/%d" % (size, precision))
    info.storage()
    assert re.fullmatch(r"Flash \(/dev/root\) - Total: \d+/1 - Free: \d+/1", page(info).split("\n")[1])


@pytest.mark.usefixtures("user_language")
def test_an_unplugged_disk_keeps_its_line_and_the_page(info, host, capsys):
    samples.write_mounts(host.root, folders=["/media/My Disk"])
    before = sizes(host, "/media/My Disk")
    info.storage()
    lines = page(info).split("\n")
    assert lines[4] == "/media/hdd (/dev/sda1) - No Info"
    assert lines[5] in ["/media/My Disk (/dev/sdb1) - %s" % s for s in (before, sizes(host, "/media/My Disk"))]
    assert "KIVinfo - KIVinfo.storage: no usage of /media/hdd" in capsys.readouterr().out


@pytest.mark.usefixtures("user_language")
@pytest.mark.parametrize("table,flash,disks", [
    # nothing at "/": the flash shows "/" with the root file system's sizes
    ("/dev/sda1 /media/hdd ext4 rw 0 0\n", "/", ["/media/hdd (/dev/sda1)"]),
    ("/dev/root / ext4 rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n", "/dev/root", []),
    # a second partition at "/" is no flash; its name makes it a disk
    ("/dev/root / ext4 rw 0 0\n/dev/sdx9 / ext4 rw 0 0\n", "/dev/root", ["/ (/dev/sdx9)"]),
    # the first at "/" is the flash even with "sd" in its name
    ("/dev/sda2 / ext4 rw 0 0\n/dev/mmcblk1p1 /media/mmc vfat rw 0 0\n", "/dev/sda2", []),
])
def test_storage_flash_and_disks(info, host, table, flash, disks):
    samples.write_mounts(host.root, table=table, folders=["/media/hdd"])
    before = sizes(host, "/")
    info.storage()
    lines = page(info).split("\n")
    assert lines[1] in ["Flash (%s) - %s" % (flash, s) for s in (before, sizes(host, "/"))]
    assert lines[3] == "Extern: "
    assert [ln.rsplit(" - Total", 1)[0] for ln in lines[4:-1]] == disks
    assert lines[-1] == ""


def test_storage_without_a_mount_table_shows_no_info(info, host, capsys):
    host.press("DOWN")
    assert page(info) == "No Info"
    out = capsys.readouterr().out
    assert "KIVinfo - KIVinfo.whichInfo: FileNotFoundError: [Errno 2] No such file or directory: " \
           "'/proc/mounts'" in out


def test_storage_without_the_kernels_list_of_file_systems_lists_the_disks(info, host, capsys):
    host.root.write("/proc/mounts", "/dev/root / ext4 rw 0 0\nproc /proc proc rw 0 0\n"
                                    "/dev/sda1 /media/hdd ext4 rw 0 0\n")
    host.press("DOWN")
    lines = page(info).split("\n")
    assert lines[1].startswith("Flash (/dev/root) - Total: ") and lines[3] == "Extern: ", lines
    assert lines[4] == "/media/hdd (/dev/sda1) - No Info"          # not mounted in this root
    assert "whichInfo" not in capsys.readouterr().out


@pytest.mark.parametrize("slots,code,text", [
    ([{"name": "BCM3158", "type": "DVB-C"}, {"name": "Si2166", "type": "DVB-S2"}], "11",
     "Tuner A: BCM3158 (DVB-C)\nTuner B: Si2166 (DVB-S2)\n\nHW Type: Twin Tuner\n"),
    ([], "10", "\nHW Type: Single Tuner\n"),
    ([{"slot": "Slot 1", "name": "X", "type": "DVB-T2"}], "unknown", "Slot 1: X (DVB-T2)\n\n\n"),
    ([], "", "\n\n"),
    ([], "13", "\n\n"),
    ([], "1", "\n\n"),
])
def test_nims_page(info, host, slots, code, text):
    host.nims.extend(slots)
    host.stb["getBoxProcType"] = code
    info.nims()
    assert page(info) == text


def test_nims_page_from_the_box(info, host):
    host.root.write("/proc/bus/nim_sockets", samples.NIM_SOCKETS)
    del host.stb["getBoxProcType"]
    host.root.write("/proc/stb/info/type", "22\n")
    host.translation("mark")
    info.nims()
    assert page(info) == ("Tuner A: BCM4506 (internal) (DVB-S2)\nTuner B: Si2166D (DVB-C)\n\n"
                          "\u00abHW Type: \u00bb\u00abHybrid Tuner\u00bb\n")


@pytest.mark.parametrize("code,name", [
    ("00", "OTT Model"), ("10", "Single Tuner"), ("11", "Twin Tuner"), ("12", "Combo Tuner"),
    ("21", "Twin Hybrid"), ("22", "Hybrid Tuner"),
    ("unknown", "Unknown"), ("", "Unknown"), ("13", "Unknown"), ("111", "Unknown"), (" 11", "Unknown"),
    (11, "Unknown"),
])
def test_box_proc_type_name(host, code, name):
    host.stb["getBoxProcType"] = code
    assert K.getBoxProcTypeName() == name
