"""Support of the file-action tests: the file manager with two panes over small folders under the test's root, and the steps a
user takes: select a row, open the menu, choose a row, answer a question."""
import os
import sys
import types

import pytest

from Components.ActionMap import ActionMap
from Components.config import config
from hostsim import map_path
from file_manager import open_file_manager, settled  # noqa: F401  (settled: for the tests)
from mounts import mounting
from Screens.Screen import Screen

from Plugins.SystemPlugins.FileManagerKIV import main, ticker

FM = config.plugins.filemanagerkiv
LEFT, RIGHT = "/home/root/left/", "/home/root/right/"


def make(box_folder, folders=(), files=()):
    base = map_path(box_folder)
    os.makedirs(base, exist_ok=True)
    for name in folders:
        os.makedirs(os.path.join(base, name), exist_ok=True)
    for name, text in (files.items() if isinstance(files, dict) else ((f, "x") for f in files)):
        with open(os.path.join(base, name), "w") as f:
            f.write(text)
    return base


@pytest.fixture
def fm(host):
    """KIVmain with the left pane on LEFT (folders a_folder, b_folder; files x.txt, y.bin) and
    the right pane on RIGHT (one file r.txt). The left pane is active."""
    # the box's settings folder, where the extractions keep their records
    os.makedirs(map_path("/etc/enigma2"), exist_ok=True)
    make(LEFT, folders=["a_folder", "b_folder"], files=["x.txt", "y.bin"])
    make(LEFT + "a_folder/", files=["inner.txt"])
    make(RIGHT, files=["r.txt"])
    FM.LeftPath.value = LEFT
    FM.RightPath.value = RIGHT
    forget_remotes()
    screen = open_file_manager(host)
    yield screen
    back_to(host, screen)
    if screen in host.stack():
        host.answer(None, main.KIVmain)
    forget_remotes()


def forget_remotes():
    """The process-wide INI object keeps what earlier tests read into it."""
    for section in main.config_INI.sections():
        main.config_INI.remove_section(section)


def back_to(host, screen):
    """Closes whatever was opened over the file manager."""
    while screen in host.stack() and host.top() is not screen:
        host.answer(None)


def select(fm, name, pane=None):
    """Marks the row shown as `name` ("x.txt", "a_folder/", "..") in the active (or given) pane."""
    pane = pane or fm.ACTIVE_LIST
    texts = [row[0] for row in pane.fileList]
    pane.moveToIndex(texts.index(name))
    return pane


def select_bytes(fm, name):
    """Marks the row of the file named `name` (bytes) in the active pane."""
    pane = fm.ACTIVE_LIST
    for i in range(len(pane.fileList)):
        pane.moveToIndex(i)
        if os.fsencode(pane.getFilename() or "") == name:
            return pane
    raise AssertionError("no row named %r" % name)


def select_entry(pane, filename):
    """Marks the row whose getFilename is `filename` (device-list rows, the add-source row)."""
    names = [row[1].name for row in pane.fileList]
    pane.moveToIndex(names.index(filename))
    return pane


def popup_rows(fm):
    return [tuple(row[:2]) for row in fm.cacheDialogPopUP.text_in_rows]


def choose(host, fm, key):
    """Marks the row of the shown popup list that carries `key` and presses OK."""
    keys = [row[1] for row in fm.cacheDialogPopUP.text_in_rows]
    assert fm.cacheDialogPopUP.Shown, "no popup list is shown"
    for _ in range(keys.index(key)):
        host.press("DOWN")
    assert fm.cacheDialogPopUP.response()[1] == key
    host.press("OK")


def from_menu(host, fm, key):
    host.press("MENU")
    choose(host, fm, key)


def answer(host, yes):
    """Answers the question shown in the message dialog."""
    if not yes:
        host.press("RIGHT")
    host.press("OK")


@pytest.fixture
def messages(fm, monkeypatch):
    """Every KIVdialogStart of the file manager as (duration, title, message, ikona, red, YesNo)."""
    shown = []
    start = fm.KIVdialogStart

    def spy(duration, title, message, ikona="question", red=False, YesNo=False):
        shown.append((duration, title, message, ikona, red, YesNo))
        return start(duration, title, message, ikona=ikona, red=red, YesNo=YesNo)
    monkeypatch.setattr(fm, "KIVdialogStart", spy)
    return shown


def error(text):
    return (-1, "Error", text, "error", False, False)


BUSY = (-1, "Notification", "There is already one active instance. Please wait to finish first.",
        "information", False, False)


@pytest.fixture
def busy(host, fm, tmp_path):
    """A real copy job held by the worker: its flag stays up until the test ends."""
    src, dst = tmp_path / "busy_src", tmp_path / "busy_dst"
    src.mkdir()
    dst.mkdir()
    (src / "f").write_text("f")
    ticker.hold = True
    fm.cacheDialogDownload.start(str(src) + "/", str(dst) + "/", "f", "copy", "copy.png")
    assert ticker.isWorking is True
    yield
    ticker.release()
    host.join_threads(ticker.THREAD_NAME)
    host.advance(ticker.POLL_MS)


@pytest.fixture
def player(monkeypatch):
    """A recording stand-in of the player screen under the module path the file manager loads."""
    opened = []

    class KIVplayer(Screen):
        skin = """<screen name="KIVplayer" position="0,0" size="e,e" />"""

        def __init__(self, session, service, title, player=4097, subspath="", imdbid="", cover="",
                     spoiler="", title2="", usePTN=False, dynamic_title2=False,
                     dynamic_title2_refresh_each_xy_seconds=1):
            Screen.__init__(self, session)
            opened.append((service, title, player, subspath, imdbid, cover, spoiler, title2, usePTN))
            self["actions"] = ActionMap(["OkCancelActions"], {"cancel": self.close}, -1)

    module = types.ModuleType("Tools.KIVplayer.kivplayer")
    module.KIVplayer = KIVplayer
    monkeypatch.setitem(sys.modules, "Tools.KIVplayer.kivplayer", module)
    return opened


def mounted(path, size=None, device=None, inodes=None):
    """Another file system on `path` for the block: a tmpfs on a folder (of `size`, e.g. "64k",
    and of `inodes`, when given) or the file system of `device`, /dev/null bound onto a file.
    Skips where this machine does not let the tests mount."""
    options = ",".join((["size=" + size] if size else []) + (["nr_inodes=%d" % inodes] if inodes else []))
    if device:
        cmd = ["/bin/mount", device, path]
    elif os.path.isdir(path):
        cmd = ["/bin/mount", "-t", "tmpfs"] + (["-o", options] if options else []) + ["kiv-test", path]
    else:
        cmd = ["/bin/mount", "--bind", "/dev/null", path]
    return mounting(cmd, path)


def save_record_line(path, other_disk=False):
    """The line a save records for its temporary `path`: "F<file system id, hex> <inode> <path>",
    the id as statfs gives it (a 32-bit interpreter's statvfs folds its halves: skipped there);
    with `other_disk`, the id of a file system that is not there."""
    if sys.maxsize < 2 ** 32:
        pytest.skip("no whole file system id on a 32-bit interpreter")
    return b"F%x %d %s" % (os.statvfs(path).f_fsid ^ other_disk, os.lstat(path).st_ino, os.fsencode(path))
