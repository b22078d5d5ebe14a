"""The file manager's pane stand-in over real folders and the device list."""
import os

import pytest

from Components.ActionMap import ActionMap
from Screens.Screen import Screen
from enigma import ePoint, eSize

from Plugins.SystemPlugins.FileManagerKIV import FileList as FL
from Plugins.SystemPlugins.FileManagerKIV.FileList import FileList


@pytest.fixture
def hdd(host):
    """/media/hdd/, mounted, with mixed-case folders and files."""
    host.root.write("/proc/mounts", "/dev/sda1 /media/hdd ext4 rw 0 0\n")
    for d in ("b", "A", "c", "c/inner"):
        host.root.mkdir("/media/hdd/" + d)
    for f in ("z.txt", "B.mkv", "a.srt"):
        host.root.write("/media/hdd/" + f, "x")
    return host.root.map("/media/hdd/")


class Panes(Screen):
    skin = """
    <screen name="Panes" position="0,0" size="1920,1080">
        <widget name="list_left" position="40,100" size="900,300" itemHeight="30" />
        <widget name="list_right" position="980,100" size="900,600" itemHeight="60" />
    </screen>"""

    def __init__(self, session, left, right):
        Screen.__init__(self, session)
        self["list_left"] = FileList(left)
        self["list_right"] = FileList(right)


class OnePane(Screen):
    skin = """<screen name="OnePane" size="900,600">
        <widget name="pane" position="0,0" size="900,600" itemHeight="30" /></screen>"""

    def __init__(self, session, pane):
        Screen.__init__(self, session)
        self["pane"] = pane


def laid_out(host, *args, **kwargs):
    """A pane on an open screen: its moves need the native list, as on the host."""
    return host.open(OnePane, FileList(*args, **kwargs))["pane"]


@pytest.mark.parametrize("kwargs,rows", [
    ({}, ["..", "A/", "b/", "c/", "a.srt", "B.mkv", "z.txt"]),
    ({"showFiles": False}, ["..", "A/", "b/", "c/"]),
    ({"showDirectories": False}, ["..", "a.srt", "B.mkv", "z.txt"]),
    ({"matchingPattern": r"\.(mkv|srt)$"}, ["..", "A/", "b/", "c/", "a.srt", "B.mkv"]),
    ({"isTop": True}, ["A/", "b/", "c/", "a.srt", "B.mkv", "z.txt"]),
])
def test_folder_rows_parent_then_folders_then_files(hdd, kwargs, rows):
    pane = FileList(hdd, **kwargs)
    assert pane.rowTexts() == rows
    assert pane.getCurrentDirectory() == hdd
    assert pane.getSelectionIndex() == 0


def test_folder_given_without_slash_reads_back_with_one(hdd):
    assert FileList(hdd.rstrip("/")).getCurrentDirectory() == hdd


@pytest.mark.parametrize("folder,index,name,can_descent", [
    ("/media/hdd/c/", 0, "/media/hdd/", True),     # parent row: the folder above, full path
    ("/media/hdd/", 0, None, True),                # a device's parent row: the device list
    ("/media/hdd/", 1, "/media/hdd/A/", True),     # folder: full path
    ("/media/hdd/", 5, "B.mkv", False),            # file: bare name
])
def test_filename_forms(host, hdd, folder, index, name, can_descent):
    pane = laid_out(host, host.root.map(folder))
    pane.moveToIndex(index)
    expected = host.root.map(name) if name and name.startswith("/") else name
    assert pane.getFilename() == expected
    assert pane.canDescent() is can_descent
    if not can_descent:                            # callers join folder and bare name
        assert os.path.isfile(pane.getCurrentDirectory() + pane.getFilename())


def test_empty_list_has_no_filename(host):
    host.root.mkdir("/media/empty")
    pane = FileList(host.root.map("/media/empty/"), isTop=True)
    assert pane.rowTexts() == []
    assert pane.getFilename() is None
    assert pane.canDescent() is False
    pane.descent()
    pane.down()
    assert pane.getCurrentDirectory() == host.root.map("/media/empty/")


RCLONE = """[gdrive]
type = drive
token = x

[notes]
vendor = other

[nas]
type = sftp
"""


@pytest.mark.parametrize("rclone,net_rows", [
    (None, []),
    (RCLONE, ["/net/gdrive/", "/net/nas/"]),          # sections without "type" are not remotes
    ("not an ini file\n", []),
])
def test_device_list(host, rclone, net_rows):
    # the mount table's places under /media, as the host's list has them; an unplugged disk's
    # folder is none
    host.root.write("/proc/mounts", "/dev/root / ext4 rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n"
                                    "/dev/sda1 /media/hdd ext4 rw 0 0\nproc /proc proc rw 0 0\n"
                                    "/dev/sdc1 /media/My\\040Disk vfat rw 0 0\n")
    host.root.mkdir("/media/unplugged")
    if rclone is not None:
        host.root.write("/home/root/.config/rclone/rclone.conf", rclone)
    pane = laid_out(host, None)
    names = []
    for i in range(len(pane.rowTexts())):
        pane.moveToIndex(i)
        names.append(pane.getFilename())
    m = host.root.map
    assert names == [m("/"), m("/media/hdd/"), m("/media/My Disk/"), m("/media/usb/")] + net_rows + ["dodaj_novi_izvor"]
    assert pane.getCurrentDirectory() is None
    pane.moveToIndex(len(names) - 1)
    assert pane.canDescent() is False
    # the remote's name is the third field of its path, as the context menu reads it
    assert [n.split("/")[2] for n in net_rows] == [r.strip("/").split("/")[1] for r in net_rows]


def test_devices_can_be_set(host, monkeypatch, tmp_path):
    monkeypatch.setattr(FileList, "DEVICES", [str(tmp_path / "one")])
    pane = FileList(None)
    assert pane.getFilename() == str(tmp_path / "one") + "/"
    assert len(pane.rowTexts()) == 2


def test_descent_and_back_up_to_the_device_list(host, hdd):
    pane = laid_out(host, None)
    pane.moveToIndex(1)                          # /media/hdd/
    pane.descent()
    assert pane.getCurrentDirectory() == hdd
    pane.moveToIndex(3)                          # c/
    pane.descent()
    assert pane.getCurrentDirectory() == hdd + "c/"
    assert pane.rowTexts() == ["..", "inner/"]
    pane.descent()                               # parent row: back, the folder left is marked
    assert pane.getCurrentDirectory() == hdd
    assert pane.getFilename() == hdd + "c/"
    pane.moveToIndex(0)
    assert pane.getFilename() is None            # a device's parent row leads to the device list
    pane.descent()
    assert pane.getCurrentDirectory() is None
    assert pane.getFilename() == hdd


def test_network_source_is_entered_under_the_root(host):
    host.root.write("/home/root/.config/rclone/rclone.conf", RCLONE)
    host.root.mkdir("/net/gdrive/Docs")
    pane = laid_out(host, None)
    pane.moveToIndex(1)
    assert pane.getFilename() == "/net/gdrive/"
    pane.descent()
    assert pane.getCurrentDirectory() == host.root.map("/net/gdrive/")
    assert pane.rowTexts() == ["..", "Docs/"]
    pane.descent()
    assert pane.getCurrentDirectory() is None
    assert pane.getFilename() == "/net/gdrive/"


def test_refresh_keeps_the_selected_name(host, hdd):
    pane = laid_out(host, hdd)
    pane.moveToIndex(3)                          # c/
    os.mkdir(hdd + "B2")                         # sorts before c/
    pane.refresh()
    assert pane.getFilename() == hdd + "c/"
    assert pane.getSelectionIndex() == 4
    pane.moveToIndex(7)                          # z.txt, the last row
    os.remove(hdd + "z.txt")
    pane.refresh()                               # gone: the index is kept, clamped
    assert (pane.getSelectionIndex(), pane.getFilename()) == (6, "B.mkv")
    assert pane.refresh_count == 2
    assert [e.pane for e in host.events("outside.FileList.refresh")] == [pane, pane]


def test_refresh_of_a_removed_folder_leaves_the_parent_row(host, hdd):
    pane = FileList(hdd + "c/inner/")
    os.rmdir(hdd + "c/inner")
    pane.refresh()
    assert pane.rowTexts() == [".."]


def test_geometry_paging_and_native_keys(host, hdd):
    rows = ["f%02d" % i for i in range(25)]
    for r in rows:
        open(hdd + "c/inner/" + r, "w").close()
    screen = host.open(Panes, hdd + "c/inner/", hdd + "c/inner/")
    left, right = screen["list_left"], screen["list_right"]
    assert (left.instance.position(), left.instance.size()) == (ePoint(40, 100), eSize(900, 300))
    assert right.instance.position() == ePoint(980, 100)
    left.pageDown()                              # 300 / 30: ten rows a page
    right.pageDown()                             # 600 / 60
    assert (left.getSelectionIndex(), right.getSelectionIndex()) == (10, 10)
    left.pageDown(), left.pageDown()
    assert left.getSelectionIndex() == 25        # stops at the end
    left.pageUp()
    left.up()
    assert left.getSelectionIndex() == 14
    assert left.visibleRows() == (["f%02d" % i for i in range(9, 19)], 4)   # page 2 of 10 rows
    # the host moves the first pane shown, its selection shown or not
    left.selectionEnabled(0)
    host.press("DOWN")
    assert (left.getSelectionIndex(), right.getSelectionIndex()) == (15, 10)
    left.instance.allowNativeKeys(False)
    host.press("DOWN")
    assert (left.getSelectionIndex(), right.getSelectionIndex()) == (15, 11)
    host.answer(None)


def test_moves_before_layout_do_nothing_and_after_it_clamp_or_wrap(host, hdd):
    pane = FileList(hdd)
    for move in (pane.pageDown, pane.down, lambda: pane.moveToIndex(3)):
        move()
    assert pane.getSelectionIndex() == 0         # no native list yet, as on the host
    pane = laid_out(host, hdd)
    pane.moveToIndex(99)
    assert pane.getSelectionIndex() == 6         # clamped to the last row
    wrapping = laid_out(host, hdd, enableWrapAround=True)
    wrapping.up()
    assert wrapping.getSelectionIndex() == 6


def test_extension_sets():
    sets = {n: getattr(FL, "EXTENSIONS_" + n) for n in
            ("MOVIE", "MUSIC", "TEXT", "PICTURE", "IPK", "SCRIPT", "ZIP", "TAR", "RAR", "ARCHIVE")}
    everything = [e for s in sets.values() for e in s]
    assert all(e == e.lower() and "." not in e for e in everything)
    assert len(everything) == len(set(everything))   # no extension is in two sets
    assert {"mkv", "ts"} <= sets["MOVIE"] and "srt" in sets["TEXT"] and "7z" in sets["ARCHIVE"]


def test_remotes_that_rclone_wrote_are_device_rows_and_the_queries_change_nothing(host):
    """The contract the file actions read: a remote's row is "/net/<section>/", its third field
    the section's name; the queries neither move the mark nor read the folder again."""
    import subprocess
    config = host.root.map("/home/root/.config/rclone/rclone.conf")
    os.makedirs(os.path.dirname(config))
    for args in (["mine", "webdav", "url", "http://127.0.0.1:1/", "vendor", "other"],
                 ["secret", "ftp", "host", "127.0.0.1", "pass", "p4ss"],
                 ["Theirs", "sftp", "host", "127.0.0.1"]):
        subprocess.run(["rclone", "config", "create", *args, "--config", config], check=True,
                       stdout=subprocess.DEVNULL)
    pane = laid_out(host, None)
    rows = [entry.name for _text, entry in pane.fileList if entry.kind == FL.NETWORK]
    assert rows == ["/net/mine/", "/net/secret/", "/net/Theirs/"]
    for index, name in enumerate(r[1].name for r in pane.fileList):
        if name not in rows:
            continue
        pane.moveToIndex(index)
        for _ in range(2):
            assert (pane.getCurrentDirectory(), pane.getFilename(), pane.canDescent(),
                    pane.getSelectionIndex()) == (None, name, True, index)
        assert name.split("/")[2] in ("mine", "secret", "Theirs")
    assert pane.refresh_count == 0
