"""A share that sleeps (the NAS off, a daily state): records that name paths on it, and work that
waits on it, hold nothing on the box's own disk. An extraction onto the disk starts and lands, a
save lands, and the file manager's start waits for the share only on workers of its own; what lies
on the share goes once it answers."""
import os
import threading

import pytest

from Screens.VirtualKeyBoard import VirtualKeyBoard

from Plugins.SystemPlugins.FileManagerKIV import main

from actions_support import LEFT, RIGHT, answer, choose, from_menu, select
from sleeping_share import sleeping_share
from waits import never_held_by, until
from test_archives import FINISHED, INSIDE, PLACING, ROWS, WAITING, build, extracted, run_row

TOKEN = "0123456789abcdef" * 2
START_PASSES = ("discardLeftovers", "forgetLeftLinks", "removeSaveLeftovers")


@pytest.fixture
def share(tmp_path):
    with sleeping_share(tmp_path) as share:
        yield share


def record(host, name, *lines):
    with open(host.root.map("/etc/enigma2/" + name), "wb") as f:
        f.write(b"".join(os.fsencode(line) + b"\0" for line in lines))


def lines_of(host, name):
    path = host.root.map("/etc/enigma2/" + name)
    return open(path, "rb").read().split(b"\0")[:-1] if os.path.exists(path) else []


def alive(name):
    return [t for t in threading.enumerate() if t.name == name and t.is_alive()]


def test_a_share_that_sleeps_holds_no_extraction_nor_save_on_the_disk(host, fm, messages, share):
    # what interrupted work left on the share, on record: a folder of an extraction, a save's
    # temporary (its record says a file system with an id, so a start looks at it), an
    # archive's link
    left = ".kiv-extracting-Ab12Cd"
    os.makedirs(os.path.join(share.disk, left, "unpacked"))
    with open(os.path.join(share.disk, left, ".kiv-mark"), "w") as f:
        f.write(TOKEN)
    with open(os.path.join(share.disk, "notes.txt"), "w") as f:
        f.write("notes\n")
    open(os.path.join(share.disk, ".notes.txt.Ab12Cd"), "w").close()
    # and one on the box's disk, on record after it
    here = host.root.map("/media/hdd/" + left)
    os.makedirs(os.path.join(here, "unpacked"))
    with open(os.path.join(here, ".kiv-mark"), "w") as f:
        f.write(TOKEN)
    record(host, ".kiv-unpacking", TOKEN + " " + os.path.join(share.path, left), TOKEN + " " + here)
    record(host, ".kiv-save-temporaries", "F1 %d %s" % (os.stat(os.path.join(share.disk, ".notes.txt.Ab12Cd")).st_ino,
                                                        os.path.join(share.path, ".notes.txt.Ab12Cd")))
    record(host, ".kiv-archive-links", "F%x 1 %s" % (os.statvfs(share.path).f_fsid, os.path.join(share.path, "gone")))
    # an archive that brings a link to a folder: its line goes on record before it lands
    build(host.root.map(LEFT), "notes.tar", "tar", [dict(INSIDE, latest=("link", "notes"))])
    fm["list_left"].refresh()
    host.console_mode("run")

    share.sleep()
    # none of this waits for the share: should a step wait, the share wakes after a while and the
    # test fails rather than hanging
    with never_held_by(share.process.pid):
        fm.layoutFinished()                      # the file manager's start
        # what lies on the disk goes while the share sleeps
        until(lambda: not os.path.exists(here), "the disk's leftover removed")
        # each record's pass waits for the share, with no lock that work on the disk needs
        until(lambda: all(any(share.holds(t) for t in alive(name)) for name in START_PASSES),
              "each start pass waiting for the share")
        # an extraction onto the box's disk starts and lands
        run_row(host, fm, "notes.tar", ROWS["target"])
        assert messages == [WAITING, PLACING, FINISHED]
        assert extracted(host.root.map(RIGHT)) == INSIDE and os.readlink(host.root.map(RIGHT) + "latest") == "notes"
        host.press("OK")
        # a save lands
        path = host.root.write("/home/root/notes.txt", "one\ntwo\n")
        editor = host.open(main.KIVPreviewTextFile, path)
        host.press("GREEN")
        host.answer("ONE", VirtualKeyBoard)
        host.press("EXIT")
        host.press("OK")
        assert editor not in host.stack() and open(path).read() == "ONE\ntwo\n"
        host.join_threads("forgetSaveTemporaries")
    assert lines_of(host, ".kiv-save-temporaries") and not any(b"/home/root/" in line
                                                               for line in lines_of(host, ".kiv-save-temporaries"))
    # the start waits for the share on its workers, with its lines on record
    assert all(alive(name) for name in START_PASSES)
    assert os.path.isdir(os.path.join(share.disk, left)) and lines_of(host, ".kiv-unpacking")

    share.wake()
    for name in START_PASSES:
        host.join_threads(name)
    # once it answers, what was left there goes; a line whose link is not there is forgotten, the
    # archive's link stays on record
    assert not os.path.exists(os.path.join(share.disk, left))
    assert lines_of(host, ".kiv-unpacking") == []
    assert [line.split(b" ", 2)[2] for line in lines_of(host, ".kiv-archive-links")] == [
        os.fsencode(host.root.map(RIGHT) + "latest")]
    assert os.path.exists(os.path.join(share.disk, ".notes.txt.Ab12Cd"))


def test_copying_a_folder_from_a_share_that_sleeps_can_be_given_up(host, fm, messages, share):
    os.makedirs(os.path.join(share.disk, "films", "deep"))
    fm["list_left"].changeDir(share.path + "/")
    select(fm, "films/")
    from_menu(host, fm, "copy")
    share.sleep()
    with never_held_by(share.process.pid):
        answer(host, yes=True)
        # the folder is looked through on a worker, which waits for the share; the keys answer
        assert messages[-1][2] == "Looking through the folder for the file manager's own names, please wait..."
        assert alive("checkNames")
        host.press("EXIT")
        assert not fm.cacheDialog.Shown and fm["actions"].enabled
    share.wake()
    host.join_threads("checkNames")
    assert not host.events("outside.ticker.start")
    fm["list_left"].changeDir(host.root.map(LEFT))
