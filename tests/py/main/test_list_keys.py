"""The keys of a list act where the user looks, on both families' keymaps: the screen's map takes
every key the panes' own binding would take (the first visible pane, whichever is active) and
moves the active pane; while a hosted dialog is up, neither the map nor the panes take a key."""
import os
import subprocess

import pytest

from Components.config import config
from hostsim import map_path
from Plugins.SystemPlugins.FileManagerKIV import main

FM = config.plugins.filemanagerkiv
FAMILIES = ["receiver", "common"]
ROWS = 40                    # files of each pane, below its parent row
START = {"active": 20, "other": 7}


@pytest.fixture(params=FAMILIES)
def family(request, host):
    host.use_keymap(request.param)
    return request.param


@pytest.fixture
def fm(host, family):
    for side in ("left", "right"):
        base = map_path("/home/root/%s/" % side)
        os.makedirs(base)
        for i in range(ROWS):
            open(os.path.join(base, "%s%02d.txt" % (side, i)), "w").close()
    FM.LeftPath.value = "/home/root/left/"
    FM.RightPath.value = "/home/root/right/"
    screen = host.open(main.KIVmain)
    # the panes' folders are read on workers: their answers are in
    host.run_until(lambda: not any(getattr(screen, name, None)
                                   for name in ("_pane_listings", "_pane_entering", "_pane_after")))
    yield screen
    while screen in host.stack() and host.top() is not screen:
        host.answer(None)
    if screen in host.stack():
        host.answer(None, main.KIVmain)


def place(host, fm, side):
    """The `side` pane active on row START["active"], the other on START["other"]."""
    if side == "right":
        host.press("RIGHT")
    fm.ACTIVE_LIST.moveToIndex(START["active"])
    fm.TARGETLIST.moveToIndex(START["other"])
    return fm.ACTIVE_LIST, fm.TARGETLIST


def marquee(monkeypatch, fm):
    names = []
    monkeypatch.setattr(fm, "start_animate", names.append)
    return names


# key, how it is pressed, where the active pane ends (from its row 20, of 41)
MOVES = [
    ("FF", "press", lambda page: ROWS), ("END", "press", lambda page: ROWS),
    ("REW", "press", lambda page: 0), ("HOME", "press", lambda page: 0),
    ("END", "hold", lambda page: ROWS), ("HOME", "hold", lambda page: 0),
    ("CH-", "press", lambda page: 20 + page), ("CH+", "press", lambda page: 20 - page),
    ("PAGE-", "press", lambda page: 20 + page), ("PAGE+", "press", lambda page: 20 - page),
    ("CH-", "long", lambda page: 20 + 2 * page), ("PAGE+", "long", lambda page: 20 - 2 * page),
    ("DOWN", "long", lambda page: 22), ("UP", "long", lambda page: 18),
    ("DOWN", "hold", lambda page: 22), ("UP", "press", lambda page: 19),
]


def press(host, key, how):
    {"press": host.press, "long": lambda k: host.press(k, long=True), "hold": host.hold}[how](key)


@pytest.mark.parametrize("side", ["left", "right"])
@pytest.mark.parametrize("key,how,end", MOVES)
def test_a_list_key_moves_the_active_pane_and_restarts_the_marquee(host, fm, monkeypatch, side, key, how, end):
    active, other = place(host, fm, side)
    names = marquee(monkeypatch, fm)
    press(host, key, how)
    assert active.getSelectionIndex() == end(active.pageSize())
    assert other.getSelectionIndex() == START["other"]
    assert fm.AKTIVNALISTA == side
    assert names and names[-1] == active.getFilename()


@pytest.mark.parametrize("side,key", [("left", "RIGHT"), ("right", "LEFT")])
def test_a_held_side_key_switches_once_and_moves_no_pane(host, fm, side, key):
    active, other = place(host, fm, side)
    host.hold(key)
    assert fm.AKTIVNALISTA == ("right" if key == "RIGHT" else "left")
    assert (active.getSelectionIndex(), other.getSelectionIndex()) == (START["active"], START["other"])


@pytest.mark.parametrize("how", ["press", "hold"])
def test_info_opens_the_properties_once_on_a_short_and_a_long_press(host, fm, how):
    place(host, fm, "right")
    press(host, "INFO", how)
    assert fm.cacheDialogFileInfo.Shown
    (started,) = host.events("outside.FileInfo.start")
    assert started.filename == map_path("/home/root/right/right19.txt")


LIST_KEYS = ["UP", "DOWN", "LEFT", "RIGHT", "CH+", "CH-", "PAGE+", "PAGE-", "FF", "REW", "HOME", "END"]


def archive(fm, side):
    """A zip whose listing is longer than the preview's page, in place of the side's row 20."""
    base = map_path("/home/root/%s/" % side)
    work = map_path("/home/root/zipped/")
    os.makedirs(work)
    for i in range(60):
        open(os.path.join(work, "member%02d.txt" % i), "w").close()
    name = "%s19.zip" % side
    os.remove(os.path.join(base, "%s19.txt" % side))
    subprocess.run(["zip", "-q", "-r", os.path.join(base, name), "."], cwd=work, check=True)
    fm["list_" + side].refresh()


def preview(host, fm):
    host.press("OK")
    ids = [row[1] for row in fm.cacheDialogPopUP.text_in_rows]
    for _ in range(ids.index("kompresija_preview_files")):
        host.press("DOWN")
    host.press("OK")
    return fm.cacheDialogArchiverViewer


@pytest.mark.parametrize("side", ["left", "right"])
@pytest.mark.parametrize("dialog", ["properties", "preview"])
def test_under_a_hosted_dialog_no_list_key_reaches_the_panes(host, fm, side, dialog):
    if dialog == "preview":
        archive(fm, side)
    active, other = place(host, fm, side)
    inspected = active.getFilename()
    if dialog == "properties":
        host.press("INFO")
        shown = fm.cacheDialogFileInfo
    else:
        shown = preview(host, fm)
    assert shown.Shown
    for key in LIST_KEYS:
        for how in ("press", "long", "hold"):
            press(host, key, how)
            assert (active.getSelectionIndex(), other.getSelectionIndex()) == (START["active"], START["other"]), \
                (key, how)
            assert fm.AKTIVNALISTA == side and shown.Shown
    host.press("EXIT")
    assert not shown.Shown and active.getFilename() == inspected
    host.press("DOWN")                         # the panes' keys are back with the screen's
    assert active.getSelectionIndex() == START["active"] + 1


def test_the_preview_scrolls_with_the_list_keys(host, fm):
    archive(fm, "left")
    place(host, fm, "left")
    viewer = preview(host, fm)
    text = viewer["text"]
    host.press("DOWN")
    assert text.offset > 0
    host.press("REW")
    assert text.offset == 0
    host.press("FF")
    assert text.isAtLastPage()
