"""A share that sleeps (the NAS off, a daily state): records that name paths on it, and work that
waits on it, hold nothing on the box's own disk. An extraction onto the disk starts and lands, a
save lands, and the file manager's start waits for the share only on workers of its own; what lies
on the share goes once it answers."""
import os
import subprocess
import threading

import pytest

from Screens.VirtualKeyBoard import VirtualKeyBoard

from Plugins.SystemPlugins.FileManagerKIV import main

from actions_support import FM, LEFT, RIGHT, answer, choose, from_menu, make, select, settled
from sleeping_share import sleeping_share
from waits import never_held_by, until
from test_archives import (FINISHED, INSIDE, LEFT_EARLY, PLACING, ROWS, WAITING, build, extracted, held_tar,  # noqa: F401
                           pack, run_row, start_row)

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


def rows(pane):
    return [row[0] for row in pane.fileList]


def label(fm, name):
    return fm[name].getText()


def test_panes_on_a_share_that_stops_answering_keep_their_rows_and_the_keys_answer(host, fm, messages, held_tar,
                                                                                    tmp_path):
    """The share under the left pane stops answering while an extraction from it runs. EXIT from
    its console, and the menu's refresh, read the panes again: the pane on the share keeps its
    rows and says it waits, the other pane is read, the keys answer; once the share answers the
    pane lists what it holds."""
    host.console_mode("run")
    with sleeping_share(tmp_path, host.root.map(LEFT).rstrip("/")) as share:
        pack(share.disk + "/", "notes.tar.gz", "tar")
        fm["list_left"].refresh()
        open(held_tar, "w").close()
        (opened,) = start_row(host, fm, "notes.tar.gz", ROWS["target"])
        shown = rows(fm["list_left"])
        share.sleep()
        with never_held_by(share.process.pid):
            host.press("EXIT")
            assert opened.screen not in host.stack()
            host.join_threads("discardUnpacked")
            host.run_pending()
            assert messages[-1] == LEFT_EARLY
            # the right pane, on the disk, is read; the left one waits for its share
            until(lambda: any(share.holds(t) for t in alive("listPane")), "the left pane's look waiting for the share")
            # the right pane's look answers on its own time: its rows are in before the clock moves
            until(lambda: len(alive("listPane")) == 1, "the right pane's look")
            host.run_pending()
            host.advance(500)
            assert label(fm, "leftPath").startswith("Waiting for the folder to answer: ")
            assert label(fm, "rightPath") == host.root.map(RIGHT)
            assert rows(fm["list_left"]) == shown
            host.press("OK")                  # the notice goes
            host.press("RIGHT")               # the other pane
            assert fm.ACTIVE_LIST is fm["list_right"] and not fm.cacheDialog.Shown
            # the menu's refresh waits for the same look, and holds no key either
            from_menu(host, fm, "refresh")
            host.press("LEFT")
            assert fm.ACTIVE_LIST is fm["list_left"] and rows(fm["list_left"]) == shown
            # the right pane's worker may still be on its way out; the left pane's stays alone
            until(lambda: len(alive("listPane")) == 1, "one worker waiting for the share")
        with open(os.path.join(share.disk, "new.txt"), "w") as f:
            f.write("new\n")
        share.wake()
        host.join_threads("listPane")
        assert "new.txt" in rows(fm["list_left"]) and label(fm, "leftPath") == host.root.map(LEFT)
        os.remove(held_tar)
        fm["list_left"].changeDir(host.root.map(RIGHT))


def test_a_pane_whose_folder_cannot_be_read_keeps_its_rows_and_says_so(host, fm):
    shown = rows(fm["list_left"])
    os.rename(host.root.map(LEFT), host.root.map("/home/root/gone"))
    fm.doRefresh()
    host.join_threads("listPane")
    assert rows(fm["list_left"]) == shown
    assert label(fm, "leftPath") == "The folder could not be read: " + host.root.map(LEFT)
    os.rename(host.root.map("/home/root/gone"), host.root.map(LEFT))
    fm.doRefresh()
    host.join_threads("listPane")
    assert label(fm, "leftPath") == host.root.map(LEFT)


def gui_ends_while_the_share_sleeps(share, gui, fakes, root, archive, tmp_path, waiting):
    """Runs `gui` in a fresh process (its held programs first on the PATH) until it says it is
    ready, puts the share to sleep and tells the process to end: its end never waits for the
    share's server. The share is woken, and the process ends, whatever came of it."""
    from fresh import run_fresh
    from waits import BOUND
    ready, stopped = tmp_path / "ready", tmp_path / "stopped"
    env = {"PATH": os.pathsep.join([str(fakes), os.environ["PATH"]]), "KIV_ROOT": root,
           "KIV_TEST_ARCHIVE": archive, "KIV_TEST_HOLD": tmp_path / "hold", "KIV_TEST_READY": ready,
           "KIV_TEST_STOPPED": stopped}
    failed = []

    def run():
        try:
            run_fresh(gui, env)
        except BaseException as e:  # noqa: B036 - reported by the test's thread
            failed.append(e)
    thread = threading.Thread(target=run, name="the GUI")
    thread.start()
    until(lambda: os.path.exists(ready) or not thread.is_alive(), waiting)
    assert not failed, "\n".join(map(str, failed))
    share.sleep()
    open(stopped, "w").close()
    thread.join(BOUND)
    ended = not thread.is_alive()
    share.wake()
    thread.join()
    assert ended, "the GUI's process did not end while the share slept"
    assert not failed, failed


@pytest.mark.parametrize("archive,tool,held,when", [("notes.tar.gz", "tar", "cat", ""),
                                                    ("notes.tar.bz2", "bzip2 tar", "bzip2", "-d"),
                                                    ("notes.zip", "zip", "unzip", '"-l "*')])
def test_the_gui_exits_at_once_while_it_checks_an_archive_on_a_share_that_stopped_answering(tmp_path, archive, tool,
                                                                                            held, when):
    """A restart while the file manager checks an archive on a share that has just stopped
    answering (the check waits for the reader of its stream, its decompression or its listing):
    the process ends, as it holds no descriptor that reads the archive."""
    import shutil
    import exit_share
    fakes = tmp_path / "bin"
    fakes.mkdir()
    real = shutil.which(held)
    (fakes / held).write_text(exit_share.HELD_CHECK % (when or '""', real, real))
    (fakes / held).chmod(0o755)
    hold = tmp_path / "hold"
    open(hold, "w").close()
    root = tmp_path / "root"
    try:
        with sleeping_share(tmp_path, str(root / "media" / "nas")) as share:
            if tool == "bzip2 tar":
                work = tmp_path / "work"
                (work / "notes").mkdir(parents=True)
                (work / "notes" / "a.txt").write_text("milk\n")
                subprocess.run(["tar", "-cjf", share.disk + "/" + archive, "notes"], cwd=work, check=True)
            else:
                pack(share.disk + "/", archive, tool)
            gui_ends_while_the_share_sleeps(
                share, exit_share.the_gui_exits_while_it_checks_an_archive_on_a_share_that_stopped_answering,
                fakes, root, archive, tmp_path, "the check waiting")
    finally:
        # the held program goes on, and ends
        os.remove(hold)


@pytest.mark.parametrize("archive,tool", [("notes.tar.gz", "tar"), ("notes.tar", "plain tar"), ("notes.zip", "zip")])
def test_the_gui_exits_at_once_while_an_extraction_from_a_share_that_stopped_answering_runs(tmp_path, archive, tool):
    """A restart while the file manager extracts from a share that has just stopped answering:
    the process ends, whatever it held open on the share."""
    import shutil
    import exit_share
    fakes = tmp_path / "bin"
    fakes.mkdir()
    for name in ("tar", "unzip"):
        (fakes / name).write_text(exit_share.HELD % (shutil.which(name), shutil.which(name)))
        (fakes / name).chmod(0o755)
    hold = tmp_path / "hold"
    open(hold, "w").close()
    root = tmp_path / "root"
    with sleeping_share(tmp_path, str(root / "media" / "nas")) as share:
        pack(share.disk + "/", archive, tool)
        gui_ends_while_the_share_sleeps(
            share, exit_share.the_gui_exits_while_an_extraction_from_a_share_that_stopped_answering_runs,
            fakes, root, archive, tmp_path, "the GUI extracting")


# ---------------------------------------------------------------- panes beside a share that sleeps

def words(folder):
    """What an action that would look at a waiting pane's row says instead."""
    return (-1, "Information", "The folder does not answer: " + folder, "information", False, False)


def on_stack(host, screen):
    return any(s is screen for s in host.stack())


@pytest.mark.parametrize("start,mounts", [
    ("/media/nas/films/", "nas: /media/nas fuse.rclone rw 0 0\n"),
    # the share's parent lists the share: a look at it waits as well
    ("/media/", "tmpfs /media tmpfs rw 0 0\nnas: /media/nas fuse.rclone rw 0 0\n"),
], ids=["on the share", "its parent"])
def test_the_file_manager_opens_at_once_with_a_start_folder_on_a_sleeping_share(host, tmp_path, start, mounts):
    make(RIGHT, files=["r.txt"])
    host.root.write("/proc/mounts", mounts)
    FM.LeftPath.value = start
    FM.RightPath.value = RIGHT
    with sleeping_share(tmp_path, host.root.map("/media/nas")) as share:
        os.makedirs(os.path.join(share.disk, "films"))
        share.sleep()
        with never_held_by(share.process.pid):
            fm = host.open(main.KIVmain)
            # the left pane waits for its share on a worker, on the device list meanwhile; the
            # right one goes to its folder
            until(lambda: any(share.holds(t) for t in alive("listPane")), "the left pane's look waiting for the share")
            host.run_until(lambda: fm["list_right"].getCurrentDirectory() == host.root.map(RIGHT))
            host.advance(500)
            assert label(fm, "leftPath") == "Waiting for the folder to answer: " + host.root.map(start)
            assert fm["list_left"].getCurrentDirectory() is None and "r.txt" in rows(fm["list_right"])
            host.press("EXIT")
            assert not on_stack(host, fm)
        # the folder it never reached stays the one to start in
        assert FM.LeftPath.value == start and FM.RightPath.value == RIGHT
        share.wake()
        host.join_threads("listPane")


def test_local_panes_are_read_beside_a_share_asleep_under_media(host, fm, tmp_path):
    """Where the box mounts its network shares: a pane on the box's own disk, and the device list,
    read what they show and nothing of the share."""
    host.root.write("/proc/mounts", "/dev/sda1 /media/hdd ext4 rw 0 0\nnas: /media/nas fuse.rclone rw 0 0\n")
    make("/media/hdd/", files=["film.mkv"])
    with sleeping_share(tmp_path, host.root.map("/media/nas")) as share:
        fm["list_right"].changeDir(host.root.map("/media/hdd/"))
        share.sleep()
        with never_held_by(share.process.pid):
            make(LEFT, files=["new.txt"])
            fm.doRefresh()
            settled(host)
            assert "new.txt" in rows(fm["list_left"]) and label(fm, "leftPath") == host.root.map(LEFT)
            # up from the disk: the device list, as the mount table has it
            host.press("RIGHT")
            select(fm, "..")
            host.press("OK")
            settled(host)
            assert fm["list_right"].getCurrentDirectory() is None
            assert [row[1].name for row in fm["list_right"].fileList][:3] == [
                host.root.map("/"), host.root.map("/media/hdd/"), host.root.map("/media/nas/")]
            fm.doRefresh()
            settled(host)
        share.wake()


def left_pane_waits(host, share):
    """Once the left pane's look waits for the share and the right one's, of the box's disk, has
    answered, the clock passes the time after which a look that waits is said."""
    until(lambda: any(share.holds(t) for t in alive("listPane")), "the left pane's look waiting for the share")
    until(lambda: len(alive("listPane")) == 1, "the right pane's look")
    host.run_pending()
    host.advance(500)


def fill(share):
    """The rows of the share's folder: a folder, a text and a film."""
    os.makedirs(os.path.join(share.disk, "films"))
    for name in ("notes.txt", "film.mkv"):
        with open(os.path.join(share.disk, name), "w") as f:
            f.write("notes\n")


@pytest.fixture
def waiting(host, fm, messages, tmp_path):
    """The left pane on a share that has stopped answering: its rows stay, its label says it
    waits. Woken at the end, and everything that waited for it ended."""
    with sleeping_share(tmp_path, host.root.map(LEFT).rstrip("/")) as share:
        fill(share)
        fm["list_left"].refresh()
        share.sleep()
        fm.doRefresh()
        left_pane_waits(host, share)
        assert label(fm, "leftPath") == "Waiting for the folder to answer: " + host.root.map(LEFT)
        try:
            yield share
        finally:
            share.wake()
            host.join_threads()


def said(host, fm, messages):
    assert messages[-1] == words(host.root.map(LEFT))
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


def asked_copy(host, fm, messages):
    assert messages[-1][1] == "Confirm copy"
    answer(host, yes=False)


def measuring(host, fm, messages):
    # du waits for the share on its thread
    assert messages[-1][1] == "Calculating"
    host.press("EXIT")


def moved(host, fm, messages):
    assert fm["list_left"].getSelectionIndex() == 1 and not messages


def menu_shown(host, fm, messages):
    assert fm.cacheDialogPopUP.Shown
    host.press("EXIT")


def viewer_opened(host, fm, messages):
    assert isinstance(host.top(), main.KIVPreviewTextFile)
    host.press("EXIT")
    assert host.top() is fm


def entering(host, fm, messages):
    host.advance(500)
    assert label(fm, "leftPath") == "Waiting for the folder to answer: " + host.root.map(LEFT + "films/")
    assert rows(fm["list_left"])[:2] == ["..", "films/"]


def menu_row(key, then=None):
    def step(host, fm):
        from_menu(host, fm, key)
        if then:
            choose(host, fm, then)
    return step


def press(*keys):
    def step(host, fm):
        for key in keys:
            host.press(key)
    return step


# What each action on a row of the waiting pane does: it looks at the share on a worker, or says
# that the folder does not answer; none waits on the main loop.
@pytest.mark.parametrize("row,action,outcome", [
    ("notes.txt", press("INFO"), said),
    ("films/", press("INFO"), said),
    ("notes.txt", menu_row("properties"), said),
    ("notes.txt", menu_row("delete"), said),
    ("films/", menu_row("move"), said),
    ("notes.txt", menu_row("rename"), said),
    ("notes.txt", menu_row("make_new", "make_new_folder"), said),
    ("notes.txt", menu_row("make_new", "make_new_file"), said),
    ("notes.txt", menu_row("open_as_text"), said),
    ("films/", menu_row("set_permission", "644"), said),
    ("notes.txt", menu_row("copy"), asked_copy),
    ("films/", menu_row("calculate_folder_size"), measuring),
    ("..", press("DOWN", "DOWN", "UP"), moved),
    ("notes.txt", press("MENU"), menu_shown),
    ("notes.txt", press("OK"), viewer_opened),
    ("films/", press("OK"), entering),
], ids=["INFO", "INFO on a folder", "Properties", "delete", "move", "rename", "new folder", "new file",
        "open as text", "permissions", "copy", "folder size", "DOWN/UP", "MENU", "OK on a text file",
        "OK on a folder"])
def test_actions_on_the_rows_of_a_pane_that_waits(host, fm, messages, waiting, row, action, outcome):
    select(fm, row)
    with never_held_by(waiting.process.pid):
        action(host, fm)
        outcome(host, fm, messages)


def keyboard_answer(text):
    def step(host, fm):
        host.answer(text, VirtualKeyBoard)
    return step


# A pane that began to wait while the user was asked: the answer does not look at it either.
@pytest.mark.parametrize("row,ask,then", [
    ("notes.txt", menu_row("delete"), lambda host, fm: answer(host, yes=True)),
    ("films/", menu_row("move"), lambda host, fm: answer(host, yes=True)),
    ("notes.txt", menu_row("rename"), keyboard_answer("other.txt")),
    ("notes.txt", menu_row("make_new", "make_new_folder"), keyboard_answer("new")),
    ("notes.txt", menu_row("make_new", "make_new_file"), keyboard_answer("new.txt")),
    ("notes.txt", menu_row("set_permission"), lambda host, fm: choose(host, fm, "644")),
    ("film.mkv", press("INFO"), lambda host, fm: choose(host, fm, "get_regular_file_info")),
], ids=["delete", "move", "rename", "new folder", "new file", "permissions", "properties of a film"])
def test_answers_for_a_pane_that_began_to_wait_meanwhile(host, fm, messages, tmp_path, row, ask, then):
    with sleeping_share(tmp_path, host.root.map(LEFT).rstrip("/")) as share:
        fill(share)
        fm["list_left"].refresh()
        select(fm, row)
        ask(host, fm)
        share.sleep()
        with never_held_by(share.process.pid):
            fm.doRefresh()
            left_pane_waits(host, share)
            then(host, fm)
            said(host, fm, messages)
        share.wake()
        host.join_threads()
    assert sorted(os.listdir(share.disk)) == ["film.mkv", "films", "notes.txt"]


def test_copying_into_a_pane_that_waits_says_so(host, fm, messages, waiting):
    host.press("RIGHT")
    select(fm, "r.txt")
    with never_held_by(waiting.process.pid):
        from_menu(host, fm, "copy")
        answer(host, yes=True)
        said(host, fm, messages)
    assert not host.events("outside.ticker.start")


def test_a_pane_whose_look_waits_follows_the_user_to_a_folder_that_answers(host, fm, tmp_path, monkeypatch):
    """Its folder holds a share that sleeps, so its look waits; the user goes into a folder beside
    the share: the pane shows it, its label says it, and the later refreshes reach it."""
    with sleeping_share(tmp_path, host.root.map(LEFT + "nas")) as share:
        fm["list_left"].refresh()
        share.sleep()
        with never_held_by(share.process.pid):
            fm.doRefresh()
            left_pane_waits(host, share)
            assert label(fm, "leftPath") == "Waiting for the folder to answer: " + host.root.map(LEFT)
            select(fm, "a_folder/")
            host.press("OK")
            inside = host.root.map(LEFT + "a_folder/")
            host.run_until(lambda: label(fm, "leftPath") == inside)
            assert fm["list_left"].getCurrentDirectory() == inside and rows(fm["list_left"]) == ["..", "inner.txt"]
            make(LEFT + "a_folder/", files=["later.txt"])
            fm.doRefresh()
            host.run_until(lambda: "later.txt" in rows(fm["list_left"]))
            # (a refresh asked while the folder's look ran lists it once more: that look answers
            # too, on a busy machine after the clock's wait has passed)
            until(lambda: len(alive("listPane")) == 1, "the looks at the folder that answers")
            host.run_pending()
            host.advance(500)
            assert label(fm, "leftPath") == inside
            # what follows a refresh there (the row selected again after a rename) waits for no
            # look of the folder left
            select(fm, "later.txt")
            from_menu(host, fm, "rename")
            marquee = []
            monkeypatch.setattr(fm, "start_animate", marquee.append)
            host.answer("b.txt", VirtualKeyBoard)
            host.run_until(lambda: marquee == ["inner.txt"])
            assert rows(fm["list_left"]) == ["..", "b.txt", "inner.txt"]
            # the user's next key acts on the rows shown
            host.press("INFO")
            assert fm.cacheDialogFileInfo.Shown
            host.press("EXIT")
        share.wake()
        host.join_threads("listPane")
