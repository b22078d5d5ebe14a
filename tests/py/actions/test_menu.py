"""The context menu: its rows by where the selection stands, its place on screen and the
direction picture of a later copy or move."""
import pytest

from Plugins.SystemPlugins.FileManagerKIV import main

from actions_support import select, select_entry

RCLONE = "/home/root/.config/rclone/rclone.conf"

ENTRY = ["Copy", "Move", "Delete", "Rename", "Make new...", "Open as Text", "", "Set Permissions...",
         "Calculate Size", "Refresh", "Properties", "", "Settings", "About"]
FIRST_ROW = ["Make new...", "Calculate Size", "Refresh", "", "Settings", "About"]
OTHER_ON_DEVICES = ["Delete", "Rename", "Make new...", "Open as Text", "", "Set Permissions...",
                    "Calculate Size", "Refresh", "Properties", "", "Settings", "About"]
FIRST_ROW_OTHER_ON_DEVICES = ["Make new...", "Calculate Size", "Refresh", "Properties", "", "Settings",
                              "About"]
DEVICES = ["Refresh", "Calculate Size", "Settings", "About"]
ADD_SOURCE = ["Refresh", "Settings", "About"]
REMOTE = ["Edit source", "Remove source", "Refresh", "Calculate Size", "Settings", "About"]

KEYS = {"Copy": "copy", "Move": "move", "Delete": "delete", "Rename": "rename", "Make new...": "make_new",
        "Open as Text": "open_as_text", "": "", "Set Permissions...": "set_permission",
        "Calculate Size": "calculate_folder_size", "Refresh": "refresh", "Properties": "properties",
        "Settings": "settings", "About": "about", "Edit source": "edit_source",
        "Remove source": "remove_source"}


def shown_menu(host, fm):
    host.press("MENU")
    [start] = host.events("outside.popup.start")
    assert (start.height, start.width, start.pos_top, start.width_offset) == (60, 600, "center", 0)
    assert start.rows == len(start.text_in_rows)
    return start


def on_devices(pane):
    pane.changeDir(None)


@pytest.mark.parametrize("place,labels", [
    ("entry", ENTRY),
    ("first row", FIRST_ROW),
    ("entry, other pane on the devices", OTHER_ON_DEVICES),
    ("first row, other pane on the devices", FIRST_ROW_OTHER_ON_DEVICES),
    ("device", DEVICES),
    ("add source", ADD_SOURCE),
    ("folder entry", ENTRY),
])
def test_rows_by_place(host, fm, place, labels):
    left, right = fm["list_left"], fm["list_right"]
    if "other pane on the devices" in place:
        on_devices(right)
    if place in ("device", "add source"):
        on_devices(left)
        select_entry(left, "dodaj_novi_izvor" if place == "add source" else host.root.map("/"))
    elif "first row" in place:
        select(fm, "..")
    else:
        select(fm, "a_folder/" if place == "folder entry" else "x.txt")
    start = shown_menu(host, fm)
    assert start.text_in_rows == [(label, KEYS[label]) for label in labels]


@pytest.mark.parametrize("side,picture,left_edge", [("LEFT", "right.png", 150), ("RIGHT", "left.png", 1200)])
def test_direction_picture_and_place_follow_the_active_pane(host, fm, side, picture, left_edge):
    assert fm.png1 == "copy.png"
    host.press(side)
    start = shown_menu(host, fm)
    assert (fm.png1, start.pos_left) == (picture, left_edge)


@pytest.fixture
def remote(host, fm):
    host.root.write(RCLONE, "[gdrive]\ntype = drive\nvendor = other\n")
    fm["list_left"].changeDir(None)
    select_entry(fm["list_left"], "/net/gdrive/")
    return fm["list_left"]


def test_a_remote_root_offers_edit_and_remove(host, fm, remote):
    start = shown_menu(host, fm)
    assert [row[0] for row in start.text_in_rows] == REMOTE
    assert fm.png1 == "right.png" and start.pos_left == 150
    assert "gdrive" in main.config_INI.sections()


def test_a_remote_entry_without_its_section_is_a_plain_device(host, fm, remote):
    host.root.write(RCLONE, "[other]\ntype = drive\n")
    start = shown_menu(host, fm)
    assert [row[0] for row in start.text_in_rows] == DEVICES


def test_sections_read_once_stay_in_the_shared_object(host, fm, remote):
    shown_menu(host, fm)
    host.press("EXIT")
    host.root.write(RCLONE, "[other]\ntype = drive\n")      # gdrive removed from the file
    host.press("MENU")
    assert [row[0] for row in host.events("outside.popup.start")[-1].text_in_rows] == REMOTE
    assert main.config_INI.sections() == ["gdrive", "other"]


def test_add_source_entry_with_remotes_configured(host, fm, remote):
    # its name has no third field: the remote test gives up and the plain cases follow
    select_entry(remote, "dodaj_novi_izvor")
    start = shown_menu(host, fm)
    assert [row[0] for row in start.text_in_rows] == ADD_SOURCE


def test_exit_closes_the_menu_and_gives_the_keys_back(host, fm):
    select(fm, "x.txt")
    host.press("MENU")
    host.press("EXIT")
    assert not fm.cacheDialogPopUP.Shown
    host.press("DOWN")
    assert fm.ACTIVE_LIST.getFilename() == "y.bin"
