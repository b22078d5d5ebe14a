"""KIVmain's construction: start folders, rclone preparation and mounting, maps, layout, close."""
import configparser
import os

import pytest

import hostsim
from hostsim import keys
from fresh import run_fresh

import Plugins.SystemPlugins.FileManagerKIV.main as main
from Plugins.SystemPlugins.FileManagerKIV import mount
from Components.config import config
from file_manager import open_file_manager

FM = config.plugins.filemanagerkiv
DIALOGS = ["cacheDialog", "cacheDialogPopUP", "cacheDialogFileInfo", "cacheDialogArchiverViewer",
           "cacheDialogDownload"]


@pytest.fixture(autouse=True)
def no_mount_failure():
    yield
    mount.fail = None


# ---------------------------------------------------------------- start folders

HDD = "/dev/sda1 /media/hdd ext4 rw,relatime 0 0\n"


@pytest.mark.parametrize("value,mounts,folder,expected", [
    ("/home/root/", "", "/home/root/", "/home/root/"),
    ("/home/root/gone/", "", None, None),
    ("/media/hdd/movie/", HDD, "/media/hdd/movie/", "/media/hdd/movie/"),
    # an unplugged disk leaves an empty folder on the root file system
    ("/media/hdd/movie/", "rootfs / rootfs rw 0 0\n", "/media/hdd/movie/", None),
    ("/media/hdd2/", HDD, "/media/hdd2/", None),
    ("/media/My Disk/", "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n", "/media/My Disk/", "/media/My Disk/"),
    ("/net/NAS/", None, "/net/NAS/", None),          # no mount table to read
    ("/media/hdd/missing/", HDD, "/media/hdd/", None),
    (None, HDD, None, None),
])
def test_start_folders(host, value, mounts, folder, expected):
    if mounts is not None:
        host.root.write("/proc/mounts", mounts)
    if folder:
        host.root.mkdir(folder)
    FM.LeftPath.value = value
    FM.RightPath.value = value
    screen = open_file_manager(host)
    shown = None if expected is None else host.root.map(expected)
    for attr, pane in (("_LEFT_PATH", "list_left"), ("_RIGHT_PATH", "list_right")):
        assert getattr(screen, attr) == shown
        # None reaches the pane, which then shows the device list
        assert screen[pane].getCurrentDirectory() == shown


def test_unreadable_entries_fall_back(host, monkeypatch):
    host.root.mkdir("/home/root/")
    for entry in ("LeftPath", "RightPath", "truncatePath"):
        monkeypatch.delattr(FM, entry)
    screen = open_file_manager(host)
    assert screen._LEFT_PATH == screen._RIGHT_PATH == host.root.map("/home/root/")
    assert screen._TRUNCATE_PATH is False


def test_unreadable_entry_without_the_fallback_folder(host, monkeypatch):
    monkeypatch.delattr(FM, "LeftPath")
    host.root.mkdir("/media/hdd/")
    host.root.write("/proc/mounts", HDD)
    FM.RightPath.value = "/media/hdd/"
    FM.truncatePath.value = True
    screen = open_file_manager(host)
    assert screen._LEFT_PATH is None
    assert screen._RIGHT_PATH == host.root.map("/media/hdd/")
    assert screen._TRUNCATE_PATH is True


def test_left_folder_is_settled_before_the_right_entry_is_read(host, monkeypatch):
    host.root.write("/proc/mounts", HDD)
    host.root.mkdir("/media/hdd/")
    FM.LeftPath.value = "/media/hdd/"
    FM.RightPath.value = "/media/usb/"
    steps = []

    class Probe(main.KIVmain):
        def is_mounted_safe(self, path):
            steps.append(("mount test", path))
            return main.KIVmain.is_mounted_safe(self, path)

    read_right = FM.RightPath.getValue
    monkeypatch.setattr(FM.RightPath, "getValue", lambda: steps.append("right read") or read_right())
    screen = open_file_manager(host, Probe)
    assert steps == [("mount test", "/media/hdd/"), "right read", ("mount test", "/media/usb/")]
    assert screen._LEFT_PATH == host.root.map("/media/hdd/") and screen._RIGHT_PATH is None


# ---------------------------------------------------------------- rclone

@pytest.mark.parametrize("rclone,conf,mounted", [(True, True, True), (True, False, False),
                                                 (False, True, False)])
def test_sources_are_mounted_only_with_rclone_and_its_configuration(host, rclone, conf, mounted):
    if rclone:
        host.root.write("/usr/bin/rclone", "")
    if conf:
        host.root.write("/home/root/.config/rclone/rclone.conf", "[NAS]\ntype = sftp\n")
    host.root.mkdir("/home/root/")
    open_file_manager(host)
    assert len(host.events("outside.mount.mount")) == (1 if mounted else 0)


def parser_error():
    e = configparser.ParsingError("rclone.conf")
    e.append(3, "pass secret-word")
    return e


@pytest.mark.parametrize("fail,logged", [
    ("remote unreachable", "RuntimeError: remote unreachable"),
    (parser_error(), "ParsingError"),          # a parser's text quotes the line: its kind only
])
def test_a_failing_mount_is_logged_and_the_screen_opens(host, capsys, fail, logged):
    host.root.write("/usr/bin/rclone", "")
    host.root.write("/home/root/.config/rclone/rclone.conf", "[NAS]\ntype = sftp\npass = secret-word\n")
    host.root.mkdir("/home/root/")
    mount.fail = fail
    screen = open_file_manager(host)
    assert host.top() is screen
    assert screen._LEFT_PATH == host.root.map("/home/root/")
    out = capsys.readouterr().out
    assert "FileManagerKIV - mounting the network sources failed: " + logged + "\n" in out
    assert "secret-word" not in out


@pytest.mark.parametrize("fm3,fm,rclone,link,line", [
    (None, "file", True, True, "FileManagerKIV - fusermount3 symlink created"),
    ("file", "file", True, False, None),
    (None, None, True, False, None),
    (None, "file", False, False, None),
    ("dangling", "file", True, False,
     "FileManagerKIV - failed to create fusermount3 symlink: File exists"),
])
def test_fusermount3_link(host, capsys, fm3, fm, rclone, link, line):
    if rclone:
        host.root.write("/usr/bin/rclone", "")
    if fm:
        host.root.write("/usr/bin/fusermount", "")
    fm3_path = host.root.map("/usr/bin/fusermount3")
    if fm3 == "file":
        host.root.write("/usr/bin/fusermount3", "")
    elif fm3 == "dangling":
        os.makedirs(os.path.dirname(fm3_path), exist_ok=True)
        os.symlink("/nowhere/fusermount", fm3_path)
    host.root.mkdir("/home/root/")
    open_file_manager(host)
    if link:
        assert os.path.islink(fm3_path)
        assert os.path.realpath(fm3_path) == os.path.realpath(host.root.map("/usr/bin/fusermount"))
    elif fm3 is None:
        assert not os.path.lexists(fm3_path)
    logged = [ln for ln in capsys.readouterr().out.splitlines() if "fusermount" in ln]
    assert logged == ([line] if line else [])


# ---------------------------------------------------------------- maps and layout

MAIN_KEYS = {"ok": "ok", "cancel": "cancel", "blue": "About", "menu": "Menu", "right": "keyRight",
             "left": "keyLeft", "up": "keyUp", "down": "keyDown", "nextBouquet": "pageDown",
             "prevBouquet": "pageUp", "pageUp": "pageUp", "pageDown": "pageDown", "top": "keyTop",
             "bottom": "keyBottom", "home": "keyTop", "end": "keyBottom", "info": "Info", "infolong": "Info",
             "yellow": "restartMe"}
DIALOG_MAPS = {"dialogactions": ("KIVdialogResponse", "KIVdialogStop"),
               "dialog_popup_menu": ("KIVdialogPopUpMenuResponse", "KIVdialogPopUpMenuStop"),
               "dialog_file_info": ("KIVdialogFileInfoStop", "KIVdialogFileInfoStop"),
               "dialog_archive_viewer": ("KIVdialogArchiverViewerStop", "KIVdialogArchiverViewerStop")}


@pytest.fixture
def screen(host):
    host.root.mkdir("/home/root/")
    return open_file_manager(host)


def test_key_maps(screen):
    actions = screen["actions"]
    assert actions.contexts == ["OkCancelActions", "NavigationActions", "EPGSelectActions",
                                "ColorActions", "NumberActions", "MenuActions",
                                "MoviePlayerActions", "KeyboardInputActions"]
    assert actions.prio == -1 and actions.enabled
    assert list(actions.actions) == list(MAIN_KEYS)
    for key, method in MAIN_KEYS.items():
        assert actions.actions[key] == getattr(screen, method), key
    for name, (ok, cancel) in DIALOG_MAPS.items():
        m = screen[name]
        assert (m.contexts, m.prio, m.enabled) == (["OkCancelActions"], 0, False), name
        assert m.actions == {"ok": getattr(screen, ok), "cancel": getattr(screen, cancel)}
    # every binding is one that a key of the keymap gives in one of its map's contexts
    for name in ["actions"] + list(DIALOG_MAPS):
        m = screen[name]
        dead = [a for a in m.actions if not any(keys.query(c, a) for c in m.contexts)]
        assert dead == [], name
    # and no key reaches a map on two edges of one press (INFO: "info" on the press in
    # WizardActions and on the release in EPGSelectActions; "infolong" comes in place of the
    # release)
    assert hostsim.keys_taken_twice(screen) == {}


def test_after_layout(host, screen):
    assert screen.skinName == "FileManagerKIV"
    assert screen.SOURCELIST is screen.ACTIVE_LIST is screen["list_left"]
    assert screen.TARGETLIST is screen["list_right"]
    assert screen.AKTIVNALISTA == "left" and screen.png1 == "copy.png"
    assert screen.getTitle() == "FileManagerKIV"
    assert hostsim.pixmap_of(screen["arrow"]).endswith("/skin/images/left-right.png")
    assert not screen["anim"].instance.isVisible()
    assert screen["info"].getText() == ""
    # the five hosted dialogs, made once with the screen and left hidden
    made = [e for e in host.events("screen.instantiate") if e.owner is screen]
    assert [id(e.screen) for e in made] == [id(getattr(screen, a)) for a in DIALOGS]
    assert [e.cls for e in made] == [main.KIVMessage, main.KIVpopUpMenu, main.FileInfo,
                                     main.ArchiveViewer, main.KIVWorkingTicker]
    assert not screen.cacheDialog.Shown


def test_the_start_removes_what_a_cut_left_of_a_records_rewrite(host):
    """A power cut or a GUI restart while a record was rewritten leaves the rewrite's temporary
    in /etc/enigma2; the next start removes it, and nothing of the user's that looks alike."""
    settings = host.root.map("/etc/enigma2/")
    os.makedirs(settings)
    cut = ["..kiv-unpacking.Ab12Cd", "..kiv-archive-links.x1Y2z3", "..kiv-save-temporaries.000000"]
    alike = ["..kiv-unpacking.Ab12C", ".kiv-unpacking.Ab12Cd", "..kiv-mark.Ab12Cd"]
    for name in cut + alike:
        with open(settings + name, "wb") as f:
            f.write(b"line\0")
    os.link(settings + alike[0], settings + "..kiv-save-temporaries.TwoNms")
    host.root.mkdir("/home/root/")
    open_file_manager(host)
    for name in ("discardLeftovers", "forgetLeftLinks", "removeSaveLeftovers"):
        host.join_threads(name)
    assert sorted(os.listdir(settings)) == sorted(alike + ["..kiv-save-temporaries.TwoNms"])


def _skin_notice_on_a_narrow_desktop():
    import hostsim as hs
    import Plugins.SystemPlugins.FileManagerKIV.main as m
    host = hs.start()
    host.root.mkdir("/home/root/")
    screen = open_file_manager(host)
    dlg = screen.cacheDialog
    assert dlg.Shown
    assert dlg["imgname"].getText() == "Skin Info"
    assert dlg["message"].getText() == ("For the best view of FileManagerKIV "
                                        "please install some of FullHD skins")
    assert hs.pixmap_of(dlg["pic"]).endswith("/message/information2.png")
    assert not dlg["red"].instance.isVisible()
    # shown without the hosted-dialog switching: the screen keeps its keys
    assert screen["actions"].enabled
    assert not any(screen[m].enabled for m in ("dialogactions", "dialog_popup_menu",
                                               "dialog_file_info", "dialog_archive_viewer"))
    assert not screen["anim"].instance.isVisible()
    host.advance(6999)
    assert dlg.Shown
    host.advance(1)
    assert not dlg.Shown


def test_skin_notice_below_1920():
    run_fresh(_skin_notice_on_a_narrow_desktop, {"KIV_DESKTOP": "1919x1080"})


def _closing_while_the_notice_counts_down():
    import hostsim as hs
    import Plugins.SystemPlugins.FileManagerKIV.main as m
    host = hs.start()
    host.root.mkdir("/home/root/")
    screen = open_file_manager(host)
    dlg = screen.cacheDialog
    host.advance(2000)
    host.press("EXIT")                     # stops the notice, its countdown runs on
    assert not dlg.Shown and host.top() is screen
    host.press("EXIT")                     # closes the screen and deletes its dialogs
    assert host.top() is not screen
    host.advance(10000)                    # nothing of the deleted dialog fires (checked on exit)


def test_closing_while_the_notice_counts_down():
    run_fresh(_closing_while_the_notice_counts_down, {"KIV_DESKTOP": "1280x720"})


# ---------------------------------------------------------------- close

@pytest.mark.parametrize("remember", [True, False, "missing"])
def test_close_stores_both_folders_and_releases_the_dialogs(host, monkeypatch, remember):
    host.root.write("/proc/mounts", HDD)
    host.root.mkdir("/media/hdd/movie/")
    host.root.mkdir("/home/root/")
    FM.LeftPath.value = "/home/root/"
    FM.RightPath.value = "/media/hdd/"
    if remember == "missing":
        monkeypatch.delattr(FM, "savePositonOnList")
    else:
        FM.savePositonOnList.value = remember
    screen = open_file_manager(host)
    dialogs = [getattr(screen, a) for a in DIALOGS]
    host.press("RIGHT")
    assert screen.AKTIVNALISTA == "right"
    screen["list_right"].changeDir(host.root.map("/media/hdd/movie/"))
    saved_before = len(host.events("config.save"))
    active_after_hook = []
    screen.onClose.append(lambda: active_after_hook.append(screen.AKTIVNALISTA))
    screen.close()
    host.run_pending()
    assert host.stack()[-1] is not screen
    assert active_after_hook == ["left"]
    saves = host.events("config.save")[saved_before:]
    if remember is False:
        assert (FM.LeftPath.value, FM.RightPath.value) == ("/home/root/", "/media/hdd/")
        assert saves == []
    else:
        # stored in the box form the configuration keeps
        assert (FM.LeftPath.value, FM.RightPath.value) == ("/home/root/", "/media/hdd/movie/")
        assert [e.path for e in saves] == ["config.plugins.filemanagerkiv.LeftPath",
                                           "config.plugins.filemanagerkiv.RightPath"]
    # screens are dicts: compare them by identity
    assert [id(e.screen) for e in host.events("dialog.delete")] == [id(d) for d in dialogs]
    assert not {id(d) for d in host.dialogs()} & {id(d) for d in dialogs}


def test_close_stores_the_device_list_as_none(host):
    FM.LeftPath.value = None
    FM.RightPath.value = None
    screen = open_file_manager(host)
    screen.close()
    host.run_pending()
    assert (FM.LeftPath.value, FM.RightPath.value) == (None, None)


def test_a_folder_name_that_is_not_utf8_goes_all_the_way(host):
    # FAT sticks keep Latin-1 names: every path call of the screen must carry the bytes unchanged.
    host.root.write("/proc/mounts", "/dev/sdb1 /media/usb vfat rw 0 0\n")
    raw_folder = b"/media/usb/Fotografije \xe8 ljeto/"
    folder = os.fsdecode(raw_folder)
    real_folder = os.path.join(os.fsencode(host.root.path), raw_folder.lstrip(b"/"))
    os.makedirs(real_folder)
    long_name = b"Izlet na more s prijateljima u kolovozu \xe8\xe6 (dugi naziv).jpg"
    open(os.path.join(real_folder, long_name), "wb").close()
    host.root.mkdir("/home/root/")
    FM.LeftPath.value = folder
    FM.RightPath.value = "/home/root/"
    FM.truncatePath.value = True
    screen = open_file_manager(host)
    assert os.fsencode(screen["list_left"].getCurrentDirectory()) == real_folder
    host.press("DOWN")                                   # the long name scrolls
    host.advance(850)
    # shown with U+FFFD where the name is not UTF-8: the receiver's label takes UTF-8 only
    assert screen["anim"].getText().startswith(long_name.decode("utf-8", "replace"))
    host.press("RIGHT")
    host.press("LEFT")
    screen.close()
    host.run_pending()
    assert os.fsencode(FM.LeftPath.value) == raw_folder
    assert FM.RightPath.value == "/home/root/"


@pytest.mark.parametrize("start,args,attr,key", [
    ("KIVdialogStart", (-1, "Title", "Text", "question", False, True), "cacheDialog", "LEFT"),
    ("KIVdialogPopUpMenuStart", (2, [("a", "x"), ("b", "y")]), "cacheDialogPopUP", "UP"),
])
def test_closing_with_a_dialog_up_gives_its_keys_back(host, start, args, attr, key):
    # A begun map stays bound after its dialog is deleted: the close hook must end it first, or
    # the next key reaches a cleared dialog.
    host.root.mkdir("/home/root/")
    screen = open_file_manager(host)
    own_map = getattr(screen, attr)["actions"]
    getattr(screen, start)(*args)
    assert own_map.exec_active
    screen.close()
    host.run_pending()
    assert not own_map.exec_active
    assert host.top() is not screen
    host.press(key)                                      # reaches no deleted dialog
