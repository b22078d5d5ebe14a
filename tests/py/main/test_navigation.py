"""Pane navigation of the file manager: moving, switching panes, OK and EXIT, re-reading the
panes, and the folder labels with and without shortening."""
import os
import threading

import pytest

from Components.config import config
from Components.Label import Label
from enigma import eSize
from file_manager import open_file_manager, settled as settle
from hostsim import map_path, pixmap_of
from Plugins.SystemPlugins.FileManagerKIV import main

FM = config.plugins.filemanagerkiv


def make(box_folder, folders=(), files=()):
    base = map_path(box_folder)
    os.makedirs(base, exist_ok=True)
    for name in folders:
        os.makedirs(os.path.join(base, name), exist_ok=True)
    for name in files:
        open(os.path.join(base, name), "w").close()
    return base if base.endswith("/") else base + "/"


@pytest.fixture
def fm(host):
    """The file manager on two small folders: left /home/root/left/, right /home/root/right/."""
    make("/home/root/left/", folders=["a_folder", "b_folder"], files=["x.txt", "y.txt"])
    make("/home/root/left/a_folder/", files=["inner.txt"])
    make("/home/root/right/", files=["r.txt"])
    FM.LeftPath.value = "/home/root/left/"
    FM.RightPath.value = "/home/root/right/"
    screen = open_file_manager(host)
    yield screen
    close(host, screen)


def on_stack(host, screen):
    return any(s is screen for s in host.stack())


def close(host, screen):
    if on_stack(host, screen):
        host.answer(None, type(screen))


def panes(screen):
    return screen["list_left"], screen["list_right"]


def labels(screen):
    return screen["leftPath"].getText(), screen["rightPath"].getText()


def refreshes(host):
    return [e.pane for e in host.events("outside.FileList.refresh")]


def both(left, right):
    """Each pane refreshed once, in the order their folders answered."""
    return lambda seen: sorted(map(id, seen)) == sorted([id(left), id(right)])


def test_left_pane_active_after_layout_and_labels_show_folders(fm):
    left, right = panes(fm)
    assert fm.AKTIVNALISTA == "left"
    assert fm.ACTIVE_LIST is left and fm.SOURCELIST is left and fm.TARGETLIST is right
    assert labels(fm) == (map_path("/home/root/left/"), map_path("/home/root/right/"))


@pytest.mark.parametrize("keys,side", [
    (["RIGHT"], "right"),
    (["RIGHT", "LEFT"], "left"),
    (["RIGHT", "RIGHT"], "right"),
    (["LEFT"], "left"),
])
def test_switching_panes(host, fm, keys, side):
    left, right = panes(fm)
    for key in keys:
        host.press(key)
    active, other = (right, left) if side == "right" else (left, right)
    assert fm.AKTIVNALISTA == side
    assert fm.ACTIVE_LIST is active and fm.SOURCELIST is active and fm.TARGETLIST is other
    # Only the active pane shows its selection, and the down key moves that one.
    assert active.instance._selection_enabled and not other.instance._selection_enabled
    before = other.getSelectionIndex()
    host.press("DOWN")
    assert active.getSelectionIndex() == 1 and other.getSelectionIndex() == before


def test_switch_to_the_active_side_again_sets_both_labels_anew(host, fm):
    left, right = panes(fm)
    left.changeDir(host.root.map("/home/root/left/a_folder/"))
    right.changeDir(host.root.map("/home/root/"))
    host.press("LEFT")   # already active: every step runs again
    assert labels(fm) == (host.root.map("/home/root/left/a_folder/"), host.root.map("/home/root/"))


@pytest.mark.parametrize("key,action", [
    ("DOWN", None), ("UP", None), ("PAGE+", None), ("PAGE-", None), ("CH+", None), ("CH-", None),
])
def test_moves_never_touch_the_labels(host, fm, key, action):
    left, _right = panes(fm)
    host.press("DOWN")
    shown = labels(fm)
    left.changeDir(host.root.map("/home/root/left/a_folder/"))
    left.moveToIndex(1)
    if key:
        host.press(key)
    else:
        host.send(action)
    assert labels(fm) == shown
    assert fm.ACTIVE_LIST is left and fm.AKTIVNALISTA == "left"


def test_page_and_row_moves_reach_the_active_pane(host, fm):
    left, right = panes(fm)
    host.press("RIGHT")
    host.press("DOWN")
    assert right.getSelectionIndex() == 1 and left.getSelectionIndex() == 0
    host.press("UP")
    assert right.getSelectionIndex() == 0
    host.press("LEFT")
    # the receiver's keymap: CH- gives "pageDown" (KeyboardInputActions), as in its own lists
    host.press("CH-")      # page down: to the last row of this short list
    assert left.getSelectionIndex() == len(left.fileList) - 1
    host.press("CH+")
    assert left.getSelectionIndex() == 0
    host.press("NEXT")     # "nextBouquet" in EPGSelectActions
    assert left.getSelectionIndex() == len(left.fileList) - 1
    host.press("PREVIOUS")
    assert left.getSelectionIndex() == 0
    host.press("PAGE-")    # KEY_PAGEDOWN: "pageDown"
    assert left.getSelectionIndex() == len(left.fileList) - 1
    host.press("PAGE+")
    assert left.getSelectionIndex() == 0


def test_ok_on_a_folder_descends_refreshes_both_panes_and_sets_labels(host, fm):
    left, right = panes(fm)
    host.press("DOWN")                      # "a_folder/"
    mark = len(host.events("outside.FileList.refresh"))
    host.press("OK")
    settle(host)
    assert left.getCurrentDirectory() == host.root.map("/home/root/left/a_folder/")
    assert both(left, right)(refreshes(host)[mark:])
    assert labels(fm)[0] == host.root.map("/home/root/left/a_folder/")
    # The parent row leads back up.
    host.press("OK")
    settle(host)
    assert left.getCurrentDirectory() == host.root.map("/home/root/left/")
    assert labels(fm)[0] == host.root.map("/home/root/left/")


def test_ok_on_a_file_hands_it_to_the_file_action(host):
    make("/home/root/left/", files=["x.txt"])
    FM.LeftPath.value = "/home/root/left/"
    calls = []

    class Probe(main.KIVmain):
        def onFileAction(self):
            calls.append(self.ACTIVE_LIST.getFilename())

    screen = open_file_manager(host, Probe)
    host.press("DOWN")
    mark = len(host.events("outside.FileList.refresh"))
    host.press("OK")
    assert calls == ["x.txt"]
    assert len(host.events("outside.FileList.refresh")) == mark
    close(host, screen)


@pytest.fixture
def device_list(host):
    """The left pane on the device list, its last row (add a new source) selected."""
    FM.LeftPath.value = None
    screen = open_file_manager(host)
    left = screen["list_left"]
    left.moveToIndex(len(left.fileList) - 1)
    assert left.getFilename() == "dodaj_novi_izvor"
    yield screen
    close(host, screen)


def test_ok_on_add_source_without_rclone_asks_to_install_it(host, device_list):
    host.press("OK")
    dlg = device_list.cacheDialog
    assert dlg.Shown
    assert dlg["imgname"].getText() == "Install rclone"
    assert dlg["message"].getText() == (
        "It seems you do not have rclone library installed. Proceed with install? "
        "After install please restart enigma2.")
    assert dlg.pitanje and os.path.basename(pixmap_of(dlg["pic"])).startswith("question")
    assert device_list.popup_response1 == "install_rclone"
    assert host.events("outside.popup.start") == []


def test_ok_on_add_source_with_rclone_offers_local_and_remote(host, device_list):
    os.makedirs(host.root.map("/usr/bin"), exist_ok=True)
    open(host.root.map("/usr/bin/rclone"), "w").close()
    host.press("OK")
    (start,) = host.events("outside.popup.start")
    rows = list(start.text_in_rows)
    assert start.rows == 2 and len(rows) == 2
    assert [r[1] for r in rows] == ["add_local_network_path", "add_remote_network_path"]
    assert rows[0][0] == "Local network (NFS/Samba)"
    assert rows[1][0] == "Remote network (https, (s)ftp, WebDEV, mega...)"
    assert (start.height, start.width, start.pos_left, start.pos_top, start.width_offset) == (
        70, "auto", "center", "center", 250)
    assert device_list.cacheDialogPopUP.Shown


def test_exit_dismisses_a_notice_first_then_closes(host, fm):
    fm.cacheDialog.start(7000, "Skin Info", "notice", "information", False)
    host.press("EXIT")
    assert fm.cacheDialog.Shown is False
    assert on_stack(host, fm)
    host.press("EXIT")
    assert not on_stack(host, fm)


def test_refresh_rereads_both_panes_and_nothing_else(host, fm):
    left, right = panes(fm)
    shown = labels(fm)
    left.changeDir(host.root.map("/home/root/left/a_folder/"))
    mark = len(refreshes(host))
    fm.doRefresh()
    settle(host)
    assert both(left, right)(refreshes(host)[mark:])
    assert labels(fm) == shown


def test_refresh_from_a_worker_runs_on_the_main_loop(host, fm):
    left, right = panes(fm)
    mark = len(refreshes(host))
    worker = threading.Thread(target=fm.doRefresh, name="refresh")
    worker.start()
    worker.join()
    assert refreshes(host)[mark:] == []
    host.run_pending()
    settle(host)
    assert both(left, right)(refreshes(host)[mark:])


def test_auto_refresh_is_a_timer_that_ends_with_the_screen(host, fm):
    left, right = panes(fm)
    mark = len(refreshes(host))
    fm.doRefresh(2, True)                    # returns at once
    settle(host)
    assert both(left, right)(refreshes(host)[mark:])
    for _ in range(2):
        mark = len(refreshes(host))
        host.advance(2000)
        settle(host)
        assert both(left, right)(refreshes(host)[mark:])
    host.press("EXIT")
    mark = len(refreshes(host))
    host.advance(10000)
    settle(host)
    assert refreshes(host)[mark:] == []


def test_auto_refresh_pass_that_fails_is_logged(host, fm, capsys):
    fm.doRefresh(1, True)
    def broken():
        raise OSError("pane gone")
    fm["list_left"].refresh = broken
    capsys.readouterr()
    host.advance(1000)
    settle(host)
    out = capsys.readouterr().out
    assert "doRefresh: " in out and "pane gone" in out


# ---------------------------------------------------------------- shortened labels

def char_width(label):
    label.instance.setNoWrap(1)
    label.setText("x")
    return label.instance.calculateSize().width()


@pytest.fixture
def narrow_label(fm):
    """The left folder label, to be set to a width counted in characters."""
    label = fm["leftPath"]
    a = char_width(label)
    height = label.instance.size().height()

    def set_width(chars):
        label.instance.resize(eSize(int(chars * a), height))
        return label
    return set_width


@pytest.mark.parametrize("path,chars,expected", [
    ("/media/hdd/movie/Series/", 23, "/media/hdd/movie/Series"),
    ("/media/hdd/movie/Series", 21, "/.../hdd/movie/Series"),
    ("/media/hdd/movie/Series", 19, "/.../.../.../Series"),
    ("/media/hdd/movie/Series", 18.5, ".../.../.../...ies"),
    ("/media/hdd/movie/Series", 18, ".../.../.../...es"),   # a tail as wide as what is left: refused
    ("/media/hdd/movie/Series//", 15, "/media/hdd/movie/Series"),
    ("/", 0, "/"),
    ("/media/hdd/Filmovi \u010d\u0107\u017e\u0161\u0111", 18, ".../.../... \u010d\u0107\u017e\u0161\u0111"),
])
def test_truncate_path_measures_in_the_label(narrow_label, path, chars, expected):
    label = narrow_label(chars)
    assert main.truncatePath(path, label) == expected


def test_truncate_path_never_fails(fm):
    unlaid = Label("")                       # no instance: nothing can be measured
    assert main.truncatePath("/media/hdd///", unlaid) == "/media/hdd"
    assert main.truncatePath(None, fm["leftPath"]) is None
    undecodable = os.fsdecode(b"/media/hdd/\xff\xfe")   # a name that is not UTF-8
    assert main.truncatePath(undecodable, fm["leftPath"]) == undecodable
    assert main.truncatePath("/media/\ud800/", fm["leftPath"]) == "/media/\ud800"   # lone surrogate


def test_labels_shortened_when_the_setting_is_on(host):
    deep = "/home/root/" + "/".join(["a_rather_long_folder_name_%d" % i for i in range(4)]) + "/"
    make(deep)
    FM.LeftPath.value = deep
    FM.RightPath.value = "/home/root/"
    FM.truncatePath.value = True
    screen = open_file_manager(host)
    left_label, right_label = screen["leftPath"], screen["rightPath"]
    a = char_width(left_label)
    # Wide enough for "/" + ".../" for every folder but the last + the last folder.
    n = host.root.map(deep).rstrip("/").count("/") + 1
    chars = 1 + 4 * (n - 2) + len("a_rather_long_folder_name_3")
    left_label.instance.resize(eSize(chars * a, 50))
    right_label.instance.resize(eSize(1000 * a, 50))
    host.press("RIGHT")
    shown = left_label.getText()
    assert shown == main.truncatePath(host.root.map(deep), left_label)
    assert len(shown) < len(host.root.map(deep)) - 1
    assert shown.startswith("/") and shown.endswith("/a_rather_long_folder_name_3")
    left_label.setText(shown)
    assert left_label.instance.calculateSize().width() <= chars * a
    # A folder that fits loses only its trailing "/".
    assert right_label.getText() == host.root.map("/home/root")
    close(host, screen)


def test_labels_as_the_pane_gives_them_when_the_setting_is_off(host):
    deep = "/home/root/" + "/".join(["a_rather_long_folder_name_%d" % i for i in range(4)]) + "/"
    make(deep)
    FM.LeftPath.value = deep
    FM.truncatePath.value = False
    screen = open_file_manager(host)
    assert screen["leftPath"].getText() == host.root.map(deep)
    close(host, screen)
