"""The answers of the popup list and of the message dialog: the order of the keys, the busy gate
of the copy worker between the two chains, and what a yes does under each pending key."""
import os

import pytest

from Plugins.SystemPlugins.FileManagerKIV.settings import KIVconfig

from actions_support import BUSY, LEFT, answer, choose, error, from_menu, select, settled

UNREADABLE = (-1, "Information", "The rclone configuration file cannot be read (it may be encrypted), so network "
              "sources are not recognised here.", "information", False, False)


def refreshes(host, fm):
    left, right = fm["list_left"], fm["list_right"]
    return [{left: "left", right: "right"}[e.pane] for e in host.events("outside.FileList.refresh")]


def pick(host, fm, rows, key):
    fm.KIVdialogPopUpMenuStart(rows=len(rows), text_in_rows=rows)
    choose(host, fm, key)


# the menu on x.txt (both panes on folders) offers every row of the entry case
@pytest.mark.parametrize("row,messages_after,check", [
    ("copy", [BUSY], None),
    ("move", [BUSY], None),
    ("delete", [BUSY], None),
    ("calculate_folder_size", [BUSY], None),
    ("rename", [BUSY], "no keyboard"),
    ("", [BUSY], None),                                 # a separator
    ("refresh", [], "refreshed"),
    ("settings", [], "settings"),
    ("open_as_text", [], None),                         # a file: the viewer's, no gate
])
def test_busy_gate_refuses_only_the_second_chain(host, fm, busy, messages, row, messages_after, check):
    select(fm, "x.txt")
    mark = len(host.events("outside.FileList.refresh"))
    from_menu(host, fm, row)
    assert messages == messages_after
    assert not host.events("outside.ticker.start")[1:]   # only the held job
    if check == "refreshed":
        settled(host)
        assert sorted(refreshes(host, fm)[mark:]) == ["left", "right"]
    elif check == "settings":
        assert isinstance(host.top(), KIVconfig)
        assert host.events("screen.open")[-1].args == ()
        host.press("EXIT")
    elif check == "no keyboard":
        assert host.top() is fm


def test_open_as_text_on_a_folder_goes_on_to_the_gate(host, fm, messages, busy):
    select(fm, "a_folder/")
    from_menu(host, fm, "open_as_text")
    assert messages == [BUSY]


def test_open_as_text_on_a_folder_does_nothing_while_idle(host, fm, messages):
    select(fm, "a_folder/")
    from_menu(host, fm, "open_as_text")
    assert messages == [] and host.top() is fm and not fm.cacheDialogPopUP.Shown


@pytest.mark.parametrize("key", ["444", "ownership_to_root_user"])
def test_a_permission_row_runs_its_command_then_meets_the_gate(host, fm, messages, busy, key):
    select(fm, "x.txt")
    path = host.root.map(LEFT + "x.txt")
    os.chmod(path, 0o600)
    from_menu(host, fm, "set_permission")
    choose(host, fm, key)
    assert oct(os.stat(path).st_mode & 0o777) == ("0o444" if key == "444" else "0o777")
    assert messages == [BUSY]


# a row that refuses, or that has said something of its own, is not covered by the busy notice
@pytest.mark.parametrize("config,shown", [
    ("[left]\ntype = sftp\n", [error("Command not allowed on remote machine.")]),
    ("RCLONE_ENCRYPT_V0:\nARMOUR\n", [UNREADABLE, BUSY]),       # said once; the next run meets the gate
])
def test_a_permission_row_that_said_something_skips_the_gate(host, fm, messages, busy, config, shown):
    host.root.write("/home/root/.config/rclone/rclone.conf", config)
    select(fm, "x.txt")
    for _ in range(2):
        from_menu(host, fm, "set_permission")
        choose(host, fm, "777")
        host.press("OK")
    assert messages == [shown[0]] * (2 if len(shown) == 1 else 1) + shown[1:]


def test_idle_separator_and_unknown_keys_only_close_the_popup(host, fm, messages):
    pick(host, fm, [("", ""), ("Later", "not_a_key")], "")
    pick(host, fm, [("", ""), ("Later", "not_a_key")], "not_a_key")
    assert messages == [] and not fm.cacheDialogPopUP.Shown
    assert fm["actions"].enabled and fm.popup_response1 == "not_a_key"


def test_the_answer_fields_are_kept_lower_cased(host, fm):
    mark = len(host.events("outside.FileList.refresh"))
    pick(host, fm, [("Re-Read", "REFRESH", "Third")], "REFRESH")
    assert (fm.popup_response, fm.popup_response1, fm.popup_response2) == ("re-read", "refresh", "third")
    settled(host)
    assert sorted(refreshes(host, fm)[mark:]) == ["left", "right"]  # dispatched under its lower-case key


def test_about_and_properties(host, fm, messages, monkeypatch):
    infos = []
    monkeypatch.setattr(fm, "Info", lambda: infos.append(1))
    select(fm, "x.txt")
    from_menu(host, fm, "properties")
    assert infos == [1]
    from_menu(host, fm, "about")
    assert [m[1] for m in messages] == ["FileManager-KIV"] and messages[0][3] == "information"


# ------------------------------------------------------------ the yes/no answer

def test_no_starts_nothing_and_keeps_the_pending_key(host, fm, messages):
    select(fm, "x.txt")
    from_menu(host, fm, "delete")
    answer(host, yes=False)
    assert fm.popup_response1 == "delete"
    assert not fm.cacheDialog.Shown and fm["actions"].enabled
    assert not host.events("outside.ticker.start")
    assert (fm.ACTIVE_LIST.getFilename(), len(messages)) == ("x.txt", 1)


# The buttons speak the user's language; the answer is the button, whatever it reads.
@pytest.mark.parametrize("yes", [True, False])
def test_a_question_is_answered_by_its_button_in_any_language(host, fm, yes):
    host.translation({"Yes": "Da", "No": "Ne"})
    select(fm, "x.txt")
    from_menu(host, fm, "delete")
    assert (fm.cacheDialog["button0"].getText(), fm.cacheDialog["button1"].getText()) == ("Da", "Ne")
    answer(host, yes)
    host.join_threads("refresh")
    assert os.path.exists(host.root.map(LEFT + "x.txt")) is not yes


@pytest.mark.parametrize("pending", ["copy", "delete", "remove_source", "install_ipk"])
def test_ok_on_a_notice_runs_no_action(host, fm, pending):
    fm.popup_response1 = pending
    fm.KIVdialogStart(-1, "Error", "Source folder is read-only.", ikona="error")
    host.press("OK")
    assert not fm.cacheDialog.Shown and fm["actions"].enabled
    assert not host.events("outside.ticker.start")
    assert not host.events("outside.packinstall")


def test_a_yes_under_a_key_outside_the_table_only_closes(host, fm):
    fm.popup_response1 = "rename"
    fm.KIVdialogStart(-1, "Confirm", "Sure?", ikona="question", YesNo=True)
    host.press("OK")
    assert fm.cacheDialog.response() == "Yes"
    assert not fm.cacheDialog.Shown and fm["actions"].enabled
    assert not host.events("outside.ticker.start")

