"""Permissions and ownership from the permission popup: real chmod and chown on folders under the
test root, checked with stat; the refusals for entries on a network remote."""
import grp
import os
import pwd
import stat

import pytest

from actions_support import LEFT, choose, error, from_menu, make, select

RCLONE = "/home/root/.config/rclone/rclone.conf"
ROWS = [("Set 444 Permission (-R)", "444"), ("Set 644 Permission (-R)", "644"),
        ("Set 755 Permission (-R)", "755"), ("Set 777 Permission (-R)", "777"),
        ("Set Ownership to all users (-R)", "ownership_to_all_users"),
        ("Set Ownership to root user (-R)", "ownership_to_root_user")]


@pytest.fixture
def lines(fm, monkeypatch):
    """The shell lines handed to execute, which still runs them."""
    run = []
    execute = fm.execute
    monkeypatch.setattr(fm, "execute", lambda cmd: run.append(cmd) or execute(cmd))
    return run


def change(host, fm, row, key):
    select(fm, row)
    from_menu(host, fm, "set_permission")
    choose(host, fm, key)


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def owner(path):
    st = os.lstat(path)
    return st.st_uid, st.st_gid


def test_the_popup(host, fm):
    select(fm, "x.txt")
    from_menu(host, fm, "set_permission")
    start = host.events("outside.popup.start")[-1]
    assert (start.rows, start.text_in_rows, start.height, start.width, start.pos_left, start.pos_top,
            start.width_offset) == (6, ROWS, 70, "auto", "center", "center", 200)
    host.press("EXIT")
    assert not fm.cacheDialogPopUP.Shown and fm["actions"].enabled


@pytest.mark.parametrize("key,bits", [("444", 0o444), ("644", 0o644), ("755", 0o755), ("777", 0o777)])
def test_modes_on_a_folder_reach_everything_in_it(host, fm, lines, messages, key, bits):
    folder = host.root.map(LEFT + "a_folder/")
    change(host, fm, "a_folder/", key)
    assert fm.fajl_ili_folder == folder
    assert lines == ["chmod -R %s '%s'" % (key, folder)]
    assert mode(folder) == bits and mode(folder + "inner.txt") == bits
    assert messages == []
    os.chmod(folder, 0o755)


def test_a_file_is_its_folder_and_name(host, fm, lines):
    change(host, fm, "x.txt", "644")
    assert fm.fajl_ili_folder == host.root.map(LEFT + "x.txt")
    assert lines == ["chmod -R 644 '%s'" % host.root.map(LEFT + "x.txt")]


@pytest.mark.parametrize("key,user,group", [("ownership_to_all_users", "nobody", "nogroup"),
                                            ("ownership_to_root_user", "root", "root")])
def test_ownership_then_777(host, fm, lines, key, user, group):
    folder = host.root.map(LEFT + "a_folder/")
    os.chown(folder + "inner.txt", 1234, 1234)
    change(host, fm, "a_folder/", key)
    assert lines == ["chown -R %s:%s '%s' ; chmod -R 777 '%s'" % (user, group, folder, folder)]
    ids = (pwd.getpwnam(user).pw_uid, grp.getgrnam(group).gr_gid)
    assert owner(folder) == owner(folder + "inner.txt") == ids
    assert mode(folder) == mode(folder + "inner.txt") == 0o777


def test_a_name_that_breaks_quoting_stays_one_argument(host, fm, lines):
    name = "it's; touch PWNED $(touch PWNED2) `touch PWNED3`"
    make(LEFT, folders=[name])
    fm["list_left"].refresh()
    change(host, fm, name + "/", "777")
    assert mode(host.root.map(LEFT + name)) == 0o777
    assert not [n for n in os.listdir(host.root.map(LEFT)) if n.startswith("PWNED")]
    assert not [n for n in os.listdir(".") if n.startswith("PWNED")]


@pytest.mark.parametrize("sections,refused", [
    ("[left]\ntype = sftp\n", True),                        # a plain substring of the path
    ("[home]\ntype = sftp\n[left]\ntype = drive\n", True),  # shown once
    ("[elsewhere]\ntype = sftp\n", False),
    ("", False),                                          # a file without sections
    (None, False),                                        # no file
])
def test_entries_on_a_remote_are_refused(host, fm, lines, messages, sections, refused):
    if sections is not None:
        host.root.write(RCLONE, sections)
    change(host, fm, "x.txt", "777")
    if refused:
        assert messages == [error("Command not allowed on remote machine.")] and lines == []
    else:
        assert messages == [] and mode(host.root.map(LEFT + "x.txt")) == 0o777
