"""Copy, move and delete between the panes: the question, the mount-point refusal, the job handed
to the copy worker, and the refresh when the worker's flag falls."""
import os
import threading

import pytest

from Plugins.SystemPlugins.FileManagerKIV import ticker

from actions_support import LEFT, RIGHT, answer, error, from_menu, mounted, select, settled
from waits import until


def question(verb, warning):
    return (-1, "Confirm " + verb, "Would you like to " + verb + " the selected file(s)?\n" + warning,
            "question", False, True)


WARNING = "Warning - this action can't be undone!"
MOUNTED = (-1, "Information", "It's a root folder of mounted service. You can't delete or move!\n"
           "If you still want to remove go to 'List of storage devices' and choose 'Remove Source'.",
           "information", False, False)


@pytest.mark.parametrize("key,warning", [("copy", ""), ("move", WARNING), ("delete", WARNING)])
def test_the_question(host, fm, messages, key, warning):
    select(fm, "x.txt")
    from_menu(host, fm, key)
    assert messages == [question(key, warning)]
    assert fm.popup_response1 == key
    answer(host, yes=False)
    assert os.path.exists(host.root.map(LEFT + "x.txt")) and not host.events("outside.ticker.start")


@pytest.mark.parametrize("name", ["mnt/", "bound.txt"])
@pytest.mark.parametrize("key", ["move", "delete", "copy"])
def test_the_root_of_a_mount_is_neither_moved_nor_deleted(host, fm, messages, key, name):
    path = host.root.map(LEFT + name.rstrip("/"))
    if name.endswith("/"):
        os.mkdir(path)
    else:
        open(path, "w").close()
    with mounted(path):
        fm["list_left"].refresh()
        select(fm, name)
        from_menu(host, fm, key)
        # a file's own place is tested, not its bare name
        assert messages == [question("copy", "") if key == "copy" else MOUNTED]
        host.press("EXIT")


def refreshes(host, fm):
    panes = {fm["list_left"]: "left", fm["list_right"]: "right"}
    return [panes[e.pane] for e in host.events("outside.FileList.refresh")]


@pytest.fixture
def animations(fm, monkeypatch):
    texts = []
    start = fm.start_animate
    monkeypatch.setattr(fm, "start_animate", lambda text: texts.append(text) or start(text))
    return texts


# files go as their bare name, folders as their full path
@pytest.mark.parametrize("key,name,kind,left_after,right_after", [
    ("copy", "x.txt", "copy", True, True),
    ("copy", "a_folder/", "copy_folder", True, True),
    ("move", "x.txt", "move", False, True),
    ("move", "a_folder/", "move_folder", False, True),
    ("delete", "x.txt", "delete", False, False),
    ("delete", "a_folder/", "delete_folder", False, False),
])
def test_yes_hands_the_job_to_the_worker_and_refreshes_when_it_ends(host, fm, animations, key, name,
                                                                    kind, left_after, right_after):
    select(fm, name)
    from_menu(host, fm, key)
    mark = len(host.events("outside.FileList.refresh"))
    answer(host, yes=True)
    host.join_threads("checkNames")             # a folder copied or moved is looked through first
    assert not fm.cacheDialog.Shown and fm["actions"].enabled
    [job] = host.events("outside.ticker.start")
    third = host.root.map(LEFT + name) if name.endswith("/") else name
    assert job.fields == {"srcDir": host.root.map(LEFT), "dstDir": host.root.map(RIGHT), "name": third, "what": kind,
                          "png": "right.png"}
    host.join_threads("refresh")
    settled(host)
    assert sorted(refreshes(host, fm)[mark:]) == ["left", "right"]
    assert animations[-1] == fm.ACTIVE_LIST.getFilename()
    plain = name.rstrip("/")
    assert os.path.exists(host.root.map(LEFT + plain)) is left_after
    assert os.path.exists(host.root.map(RIGHT + plain)) is right_after
    assert (plain in [row[0].rstrip("/") for row in fm["list_right"].fileList]) is right_after


@pytest.fixture
def looks(monkeypatch):
    """The values the "refresh" thread found when it looked at the worker's flag."""
    seen = []

    class Watched(type(ticker)):
        @property
        def isWorking(self):
            value = self.__dict__["isWorking"]
            if threading.current_thread().name == "refresh":
                seen.append(value)
            return value

        @isWorking.setter
        def isWorking(self, value):
            self.__dict__["isWorking"] = value

    monkeypatch.setattr(ticker, "__class__", Watched)
    return seen


def test_the_refresh_waits_for_the_flag_and_follows_the_active_pane(host, fm, animations, looks):
    select(fm, "x.txt")
    ticker.hold = True
    from_menu(host, fm, "copy")
    answer(host, yes=True)
    mark = len(host.events("outside.FileList.refresh"))
    host.press("RIGHT")                       # the user goes on in the other pane
    host.press("DOWN")
    del animations[:]
    until(lambda: len(looks) >= 2, "the first look at the flag and one more")
    host.run_pending()
    assert refreshes(host, fm)[mark:] == [] and animations == []
    ticker.release()
    host.join_threads("refresh")
    settled(host)
    assert sorted(refreshes(host, fm)[mark:]) == ["left", "right"]
    assert animations == ["r.txt"]            # the pane active when the job ended
    assert "x.txt" in [row[0] for row in fm["list_right"].fileList]


def test_a_screen_closed_meanwhile_gets_no_refresh(host, fm, animations, capsys):
    select(fm, "x.txt")
    ticker.hold = True
    from_menu(host, fm, "copy")
    answer(host, yes=True)
    host.answer(None, type(fm))
    mark = len(host.events("outside.FileList.refresh"))
    del animations[:]
    capsys.readouterr()
    ticker.release()
    host.join_threads("refresh")
    # nothing reached the closed screen: no refresh, no marquee, and no failed call logged
    assert host.events("outside.FileList.refresh")[mark:] == [] and animations == []
    assert capsys.readouterr().out == ""
    assert os.path.exists(host.root.map(RIGHT + "x.txt"))


def test_a_second_job_is_refused_while_the_first_runs(host, fm, messages):
    select(fm, "x.txt")
    ticker.hold = True
    from_menu(host, fm, "copy")
    answer(host, yes=True)
    select(fm, "y.bin")
    from_menu(host, fm, "move")
    assert messages[-1][1] == "Notification"
    host.press("OK")
    ticker.release()
    host.join_threads("refresh")
    assert len(host.events("outside.ticker.start")) == 1
    assert os.path.exists(host.root.map(LEFT + "y.bin"))


CHECKING = (-1, "Please wait", "Looking through the folder for the file manager's own names, please wait...",
            "animation", False, False)


def refused(verb, name):
    return error("Nothing was %s.\nThe file manager keeps this name for its own records:\n%s" % (verb, name))


@pytest.mark.parametrize("key,verb", [("copy", "copied"), ("move", "moved")])
@pytest.mark.parametrize("name,inside,named", [
    # a record copied from a stick into the box's settings folder would pass for ours at the next start
    (".kiv-save-temporaries", None, ".kiv-save-temporaries"),
    (".KIV-Archive-Links", None, ".KIV-Archive-Links"),
    (".kiv-extracting-Ab12Cd/", None, ".kiv-extracting-Ab12Cd"),
    ("settings/", "deep/.Kiv-Mark", "settings/deep/.Kiv-Mark"),
])
def test_a_copy_or_move_never_brings_the_file_managers_own_names(host, fm, messages, key, verb, name, inside,
                                                                 named):
    path = host.root.map(LEFT + name)
    if name.endswith("/"):
        os.makedirs(os.path.join(path, os.path.dirname(inside or "x")), exist_ok=True)
        open(os.path.join(path, inside or "x"), "w").close()
    else:
        open(path, "w").close()
    fm["list_left"].refresh()
    select(fm, name)
    from_menu(host, fm, key)
    host.root.mark()
    answer(host, yes=True)
    host.join_threads("checkNames")
    # a folder is looked through first, on a worker, the message up meanwhile
    assert messages[1:] == ([CHECKING] if name.endswith("/") else []) + [refused(verb, named)]
    assert not host.events("outside.ticker.start") and host.root.changes() == {"created": [], "modified": [],
                                                                                "removed": []}
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


def test_deleting_an_entry_of_such_a_name_goes_ahead(host, fm):
    open(host.root.map(LEFT + ".kiv-unpacking"), "w").close()
    fm["list_left"].refresh()
    select(fm, ".kiv-unpacking")
    from_menu(host, fm, "delete")
    answer(host, yes=True)
    [job] = host.events("outside.ticker.start")
    assert job.fields["what"] == "delete"
    host.join_threads("refresh")

