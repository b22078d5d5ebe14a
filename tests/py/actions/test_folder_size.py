"""Folder size: the waiting message, du on a thread of its own, and the result in its place."""
import os
import subprocess
import threading

import pytest

from actions_support import BUSY, LEFT, answer, error, from_menu, make, select
from waits import BOUND

WAITING = (-1, "Calculating", "Please wait...\nThis may take some time if you running from the root folder "
           "or if it has a lot of smaller files.", "animation", False, False)


def du(path):
    size = subprocess.run(["du", "-sh", path], capture_output=True, text=True).stdout.split()[0]
    for unit in "KMGT":
        size = size.replace(unit, " %sB" % unit)
    return size


def finished(size):
    return (-1, "Finished", "The size is: " + size, "information", False, False)


@pytest.fixture
def tree(fm):
    folder = make(LEFT + "a_folder/", files={"big.bin": "x" * 300000, "small.txt": "y"})
    make(LEFT + "a_folder/deeper/", files={"more.bin": "z" * 70000})
    fm["list_left"].refresh()
    return folder


@pytest.fixture
def held(fm, monkeypatch):
    """Holds each measurement until the test lets it go."""
    go = threading.Event()
    measure = fm.calculateSize
    names = []

    def later():
        names.append(threading.current_thread().name)
        go.wait(BOUND)
        measure()
    monkeypatch.setattr(fm, "calculateSize", later)
    yield go, names
    go.set()


@pytest.mark.parametrize("row,path", [("a_folder/", "a_folder/"), ("x.txt", "x.txt")])
def test_the_size_replaces_the_waiting_message(host, fm, messages, tree, held, row, path):
    go, _names = held
    select(fm, row)
    from_menu(host, fm, "calculate_folder_size")
    assert fm.fajl_ili_folder == host.root.map(LEFT + path)   # a folder keeps its "/"
    assert messages == [WAITING]
    go.set()
    host.join_threads()
    assert messages == [WAITING, finished(du(host.root.map(LEFT + path)))]
    assert fm.cacheDialog.Shown and fm["dialogactions"].enabled
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled


def test_a_name_that_breaks_quoting_is_measured_as_one_path(host, fm, messages):
    name = "it's; touch PWNED $(touch PWNED2)"
    make(LEFT + name + "/", files={"a": "a" * 5000})
    fm["list_left"].refresh()
    select(fm, name + "/")
    from_menu(host, fm, "calculate_folder_size")
    host.join_threads()
    assert messages[-1] == finished(du(host.root.map(LEFT + name + "/")))
    assert not [n for n in os.listdir(host.root.map(LEFT)) + os.listdir(".") if n.startswith("PWNED")]


def test_a_failing_du_shows_its_reason_instead_of_a_spinner_for_good(host, fm, messages):
    select(fm, "x.txt")
    os.remove(host.root.map(LEFT + "x.txt"))                    # gone before it is measured
    from_menu(host, fm, "calculate_folder_size")
    host.join_threads()
    assert messages[-1] == error("du: cannot access '%s': No such file or directory" % host.root.map(LEFT + "x.txt"))
    assert not fm.cacheDialog.spinerTimer.isActive()


def test_closing_the_waiting_message_early_still_shows_the_result(host, fm, messages, tree, held):
    go, names = held
    select(fm, "a_folder/")
    from_menu(host, fm, "calculate_folder_size")
    host.press("EXIT")
    assert not fm.cacheDialog.Shown
    go.set()
    host.join_threads()
    assert messages[-1] == finished(du(tree)) and fm.cacheDialog.Shown
    assert names and names[0].startswith("Thread-")      # no name of its own


@pytest.mark.parametrize("then", ["question", "popup", "screen"])
def test_a_result_never_takes_the_place_of_another_dialog(host, fm, messages, tree, held, then, capsys):
    go, _names = held
    select(fm, "a_folder/")
    from_menu(host, fm, "calculate_folder_size")
    host.press("EXIT")
    select(fm, "x.txt")
    if then == "question":
        from_menu(host, fm, "delete")
    elif then == "popup":
        host.press("MENU")
    else:
        from_menu(host, fm, "settings")
    shown = list(messages)
    go.set()
    host.join_threads()
    assert messages == shown
    if then == "question":
        assert fm.cacheDialog.Shown and fm["dialogactions"].enabled
        answer(host, yes=False)                      # still the delete question's
        assert os.path.exists(host.root.map(LEFT + "x.txt"))
    elif then == "popup":
        assert fm.cacheDialogPopUP.Shown and not fm.cacheDialog.Shown
        host.press("EXIT")
    else:
        host.press("EXIT")                           # the settings screen
        assert host.top() is fm and not fm.cacheDialog.Shown and fm["actions"].enabled
    assert "FileManagerKIV - calculateSize - result dropped" in capsys.readouterr().out   # no error: what the user left


def test_a_second_measurement_owns_the_waiting_message(host, fm, messages, tree, held):
    go, _names = held
    select(fm, "a_folder/")
    from_menu(host, fm, "calculate_folder_size")
    host.press("EXIT")
    select(fm, "x.txt")
    from_menu(host, fm, "calculate_folder_size")
    go.set()
    host.join_threads()
    # the first result meets the second's waiting message and is dropped; the second replaces it
    assert messages == [WAITING, WAITING, finished(du(host.root.map(LEFT + "x.txt")))]


def test_nothing_is_measured_while_a_copy_runs(host, fm, messages, busy):
    select(fm, "a_folder/")
    from_menu(host, fm, "calculate_folder_size")
    assert messages == [BUSY]
    assert not [t for t in threading.enumerate() if t.name.startswith("Thread-")]
