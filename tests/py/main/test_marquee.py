"""The marquee of the file manager: a long name scrolls over the selected row on the virtual
clock, a short one or the first row parks the label, and closing the screen ends it."""
import os
import threading

import pytest

from Components.config import config
from enigma import eSize
from Plugins.SystemPlugins.FileManagerKIV import main
from file_manager import open_file_manager

FM = config.plugins.filemanagerkiv
GAP = " " * 10
PARKED = (-500, -500)


def long_name(first, length):
    """A name of `length` characters that sorts by `first` and shows its rotation."""
    return (first + "abcdefghijklmnopqrstuvwxyz0123456789" * 3)[:length]


FOLDER50 = long_name("d", 50)
FOLDER51 = long_name("e", 51)
FILE45 = long_name("f", 45)
FILE46 = long_name("g", 46)
FILE48 = long_name("h", 48)
# Rows: 0 "..", 1 FOLDER50/, 2 FOLDER51/, 3 FILE45, 4 FILE46, 5 FILE48, 6 short.txt
ROWS = {"parent": 0, "folder50": 1, "folder51": 2, "file45": 3, "file46": 4, "file48": 5, "short": 6}


@pytest.fixture
def fm(host):
    base = host.root.map("/home/root/m/")
    os.makedirs(base, exist_ok=True)
    for name in (FOLDER50, FOLDER51):
        os.makedirs(base + name, exist_ok=True)
    for name in (FILE45, FILE46, FILE48, "short.txt"):
        open(base + name, "w").close()
    FM.LeftPath.value = "/home/root/m/"
    screen = open_file_manager(host)
    yield screen
    if any(s is screen for s in host.stack()):
        host.answer(None, main.KIVmain)


def go(host, screen, row):
    """Selects `row` of the left pane with the down key, from the top."""
    screen["list_left"].moveToIndex(0)
    for _ in range(ROWS[row]):
        host.press("DOWN")


def anim(screen):
    return screen["anim"]


def shown(screen):
    return anim(screen).instance.isVisible()


def position(screen):
    p = anim(screen).instance.position()
    return (p.x(), p.y())


def timer_active(screen):
    return hasattr(screen, "anim_timer") and screen.anim_timer.isActive()


@pytest.mark.parametrize("row,name,scrolls", [
    ("file45", FILE45, False),
    ("file46", FILE46, True),
    ("folder50", FOLDER50, False),
    ("folder51", FOLDER51, True),     # a folder row: "/…/<name>/" is shown as its name
    ("short", "short.txt", False),
])
def test_limits_of_files_and_folders(host, fm, row, name, scrolls):
    go(host, fm, row)
    assert not shown(fm)
    host.advance(800)
    assert timer_active(fm) is scrolls
    assert shown(fm) is scrolls
    if scrolls:
        assert anim(fm).getText() == name + GAP
    else:
        assert position(fm) == PARKED


def test_frames_rotate_every_80_ms_and_wrap(host, fm):
    text = FILE46 + GAP
    go(host, fm, "file46")
    assert anim(fm).getText() == FILE46 and not shown(fm)
    host.advance(799)
    assert not shown(fm)
    host.advance(1)
    frames = [anim(fm).getText()]
    for _ in range(len(text) + 2):
        host.advance(80)
        frames.append(anim(fm).getText())
    expected = [text[k % len(text):] + text[:k % len(text)] for k in range(len(text) + 3)]
    assert frames == expected
    assert shown(fm)


@pytest.mark.parametrize("index,offset", [(4, 320), (9, 0), (10, 80)])
def test_label_lies_over_the_selected_row(host, fm, index, offset):
    left = fm["list_left"]
    pane = left.instance
    x, y = pane.position().x(), pane.position().y()
    pane.resize(eSize(pane.size().width(), 720))      # 9 rows of 80 fill it: row 9 is on top
    left.moveToIndex(ROWS["file46"])
    left.getSelectionIndex = lambda: index
    fm.start_animate(FILE46)
    assert position(fm) == (x + 75, y + offset)


@pytest.mark.parametrize("how", ["first row", "short name", "empty folder text", "no height"])
def test_parking_stops_the_scrolling(host, fm, how):
    go(host, fm, "file46")
    host.advance(1000)
    assert shown(fm) and timer_active(fm)
    if how == "first row":
        for _ in range(ROWS["file46"]):
            host.press("UP")
    elif how == "short name":
        go(host, fm, "short")
    elif how == "empty folder text":
        fm["list_left"].getCurrentDirectory = lambda: ""
        fm.start_animate(FILE46)
    else:
        pane = fm["list_left"].instance
        pane.resize(eSize(pane.size().width(), 0))
        fm.start_animate(FILE46)
    assert not shown(fm) and position(fm) == PARKED
    assert not timer_active(fm)
    host.advance(1000)
    assert not shown(fm)


def test_a_tick_on_a_row_of_another_kind_stops_and_keeps_the_frame(host, fm):
    go(host, fm, "file48")                 # 48 > 45: scrolls as a file
    host.advance(800 + 3 * 80)
    frame = anim(fm).getText()
    fm["list_left"].moveToIndex(ROWS["folder50"])   # no restart: a folder row allows 50
    host.advance(80)
    assert anim(fm).getText() == frame and shown(fm)
    assert not timer_active(fm)
    host.advance(1000)
    assert anim(fm).getText() == frame


def test_closing_the_screen_ends_the_scrolling(host, fm):
    go(host, fm, "file46")
    host.advance(900)
    # The close hook makes the left pane active once more, which restarts the marquee; what
    # is left armed after every hook has run must be stopped.
    left_armed = []
    fm.onClose.append(lambda: left_armed.append(fm.anim_timer))
    host.press("EXIT")
    assert not any(s is fm for s in host.stack())
    (timer,) = left_armed
    assert not timer.isActive()
    host.advance(5000)                     # no step reaches the closed screen


def test_restart_from_a_worker_runs_on_the_main_loop(host, fm):
    fm["list_left"].moveToIndex(ROWS["file46"])
    worker = threading.Thread(target=fm.start_animate, args=(FILE46,), name="refresh")
    worker.start()
    worker.join()
    host.run_pending()                     # the restart arrives; the first frame is 800 ms later
    assert timer_active(fm) and not shown(fm)
    host.advance(800)
    assert shown(fm) and anim(fm).getText() == FILE46 + GAP
