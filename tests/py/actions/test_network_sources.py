"""Network sources in the device list: adding a local share or a remote service, editing a remote
the file manager made, and removing a remote from the rclone configuration, on files that the real
rclone writes and reads back."""
import json
import os
import stat
import subprocess

import pytest

from hostsim import map_path
from Plugins.SystemPlugins.FileManagerKIV import main
from Plugins.SystemPlugins.FileManagerKIV.services import AddEditServices
from Plugins.SystemPlugins.NetworkBrowser.MountEdit import AutoMountEdit

from actions_support import answer, choose, error, from_menu, select_entry, settled
from unprivileged import run_unprivileged
from file_manager import open_file_manager

CONFIG = "/home/root/.config/rclone/rclone.conf"
QUESTION = (-1, "Confirm", "Would you like to remove selected service?\nWarning - this action can't be undone!",
            "question", False, True)
NOT_OURS = error("It seems this service isn't created with File Manager and can't be edited from here.")
NOT_REMOVED = error("The service could not be removed from the configuration file.")
SECRET = "s3cr3t-Pa55"


def rclone(*args, config=None):
    r = subprocess.run(["rclone", *args, "--config", config or map_path(CONFIG)], capture_output=True, text=True,
                       check=True)
    return r.stdout


def make_remotes(config=None):
    """Three remotes written by rclone itself: one the file manager made ("vendor"), one made
    elsewhere, and one with a password that rclone keeps obscured."""
    config = config or map_path(CONFIG)
    os.makedirs(os.path.dirname(config), exist_ok=True)
    rclone("config", "create", "mine", "webdav", "url", "http://127.0.0.1:1/", "vendor", "other", config=config)
    rclone("config", "create", "theirs", "sftp", "host", "127.0.0.1", "user", "bob", config=config)
    rclone("config", "create", "secret", "ftp", "host", "127.0.0.1", "user", "ann", "pass", SECRET,
           "vendor", "other", config=config)
    return config


def dump(config=None):
    return json.loads(rclone("config", "dump", config=config))


@pytest.fixture
def remotes(fm):
    config = make_remotes()
    pane = fm["list_left"]
    pane.changeDir(None)
    return config


def on_remote(host, fm, name):
    select_entry(fm["list_left"], "/net/%s/" % name)


def unmounts(host):
    return [e.fields["path"] for e in host.events("outside.mount.unmount")]


def test_the_real_files_hold_what_the_tests_expect(remotes):
    assert rclone("listremotes").split() == ["mine:", "secret:", "theirs:"]
    assert dump()["secret"]["pass"] != SECRET                 # obscured by rclone
    assert stat.S_IMODE(os.stat(remotes).st_mode) == 0o600


# ------------------------------------------------------------ adding

@pytest.fixture
def add_popup(host, fm):
    os.makedirs(host.root.map("/usr/bin"), exist_ok=True)
    open(host.root.map("/usr/bin/rclone"), "w").close()                # rclone is there: no install question
    fm["list_left"].changeDir(None)
    select_entry(fm["list_left"], "dodaj_novi_izvor")
    host.press("OK")
    assert [r[1] for r in fm.cacheDialogPopUP.text_in_rows] == ["add_local_network_path", "add_remote_network_path"]


def test_a_local_share_is_added_in_the_mount_editor_over_the_file_manager(host, fm, add_popup):
    choose(host, fm, "add_local_network_path")
    opened = host.events("screen.open")[-1]
    assert (opened.cls, opened.args, opened.kwargs) == (AutoMountEdit, ("",), {})
    host.answer(None, AutoMountEdit)
    assert host.top() is fm and fm["actions"].enabled


def test_a_remote_service_is_added_in_the_services_editor_which_takes_the_place(host, fm, add_popup):
    choose(host, fm, "add_remote_network_path")
    opened = host.events("screen.open")[-1]
    assert (opened.cls, opened.args, opened.kwargs) == (AddEditServices, (), {})
    host.answer(None, AddEditServices)
    assert fm not in host.stack()                             # it closed itself behind the editor


# ------------------------------------------------------------ editing

def test_editing_a_remote_the_file_manager_made(host, fm, remotes):
    on_remote(host, fm, "mine")
    from_menu(host, fm, "edit_source")
    opened = host.events("screen.open")[-1]
    assert (opened.cls, opened.args, opened.kwargs) == (AddEditServices, (), {"newMount": False, "mountName": "mine"})
    host.answer(None, AddEditServices)
    assert fm not in host.stack()


def test_a_remote_made_elsewhere_is_not_edited(host, fm, remotes, messages):
    on_remote(host, fm, "theirs")
    from_menu(host, fm, "edit_source")
    assert messages == [NOT_OURS] and host.top() is fm
    assert not any(e.cls is AddEditServices for e in host.events("screen.open"))


def test_a_path_too_short_for_a_remote_name_is_logged(host, fm, capsys, messages):
    fm["list_left"].changeDir(None)
    select_entry(fm["list_left"], "dodaj_novi_izvor")
    fm.KIVdialogPopUpMenuStart(rows=1, text_in_rows=[("Edit", "edit_source")])
    choose(host, fm, "edit_source")
    assert "FileManagerKIV - edit_source: no remote's name in dodaj_novi_izvor" in capsys.readouterr().out
    assert messages == [] and host.top() is fm


# ------------------------------------------------------------ removing

def ask_to_remove(host, fm, name):
    on_remote(host, fm, name)
    from_menu(host, fm, "remove_source")
    assert fm.popup_response1 == "remove_source"


def test_no_leaves_the_file_and_the_mounts(host, fm, remotes, messages):
    before = open(remotes).read()
    ask_to_remove(host, fm, "mine")
    assert messages == [QUESTION]
    answer(host, yes=False)
    assert open(remotes).read() == before and unmounts(host) == []
    assert not fm.cacheDialog.Shown and fm.popup_response1 == "remove_source"


def test_yes_unmounts_and_removes_only_that_section(host, fm, remotes, messages, capsys):
    before = dump()
    obscured = before["secret"]["pass"]
    ask_to_remove(host, fm, "secret")
    mark = len(host.events("outside.FileList.refresh"))
    answer(host, yes=True)
    assert unmounts(host) == ["/net/secret/"]
    del before["secret"]
    assert dump() == before                                   # every other remote as it was
    assert rclone("listremotes").split() == ["mine:", "theirs:"]
    assert "secret" not in main.config_INI.sections() and "mine" in main.config_INI.sections()
    assert stat.S_IMODE(os.stat(remotes).st_mode) == 0o600
    left, right = fm["list_left"], fm["list_right"]
    settled(host)
    assert sorted(map(id, [e.pane for e in host.events("outside.FileList.refresh")][mark:])) == sorted(map(id, [right, left]))
    assert "/net/secret/" not in [row[1].name for row in left.fileList]
    assert messages == [QUESTION] and not fm.cacheDialog.Shown and fm["actions"].enabled
    out = capsys.readouterr().out
    assert SECRET not in out and obscured not in out


def test_a_section_removed_by_another_editor_meanwhile_does_not_come_back(host, fm, remotes):
    ask_to_remove(host, fm, "mine")                           # the menu read all three
    rclone("config", "delete", "theirs")
    answer(host, yes=True)
    assert sorted(dump()) == ["secret"]


def test_a_link_is_followed_and_kept(host, fm, remotes):
    target = host.root.map("/media/hdd/rclone.conf")
    os.makedirs(os.path.dirname(target))
    os.replace(remotes, target)
    os.symlink(target, remotes)
    ask_to_remove(host, fm, "mine")
    answer(host, yes=True)
    assert os.path.islink(remotes) and sorted(dump(target)) == ["secret", "theirs"]


def test_a_missing_file_is_left_missing(host, fm, remotes, messages):
    ask_to_remove(host, fm, "mine")
    os.remove(remotes)
    answer(host, yes=True)
    assert unmounts(host) == ["/net/mine/"] and not os.path.exists(remotes)
    assert messages == [QUESTION] and not fm.cacheDialog.Shown


@pytest.mark.parametrize("content", [
    "RCLONE_ENCRYPT_V0:\nXIkAr3p+y+zcpSNpfJdEZ1x8e1tAm0S4qFq0\n",         # an encrypted configuration
    "[mine]\ntype = webdav\npass = %s\n[mine]\ntype = sftp\n" % SECRET,   # one rclone would not write
])
def test_a_file_that_cannot_be_read_as_sections_is_left_alone_and_said(host, fm, remotes, messages, capsys, content):
    ask_to_remove(host, fm, "mine")
    with open(remotes, "w") as f:
        f.write(content)
    answer(host, yes=True)
    assert open(remotes).read() == content
    assert messages == [QUESTION, NOT_REMOVED] and fm.cacheDialog.Shown
    out = capsys.readouterr().out
    assert "remove_source: the rclone configuration was left as it was" in out and SECRET not in out
    host.press("OK")
    assert not fm.cacheDialog.Shown


def test_an_unmount_that_fails_is_logged_and_the_removal_goes_on(host, fm, remotes, monkeypatch, capsys):
    from Plugins.SystemPlugins.FileManagerKIV import mount

    def broken(path):
        raise OSError(16, "Device or resource busy")
    monkeypatch.setattr(mount, "unmount", broken)
    ask_to_remove(host, fm, "mine")
    answer(host, yes=True)
    assert "remove_source: unmount: OSError" in capsys.readouterr().out
    assert sorted(dump()) == ["secret", "theirs"] and not fm.cacheDialog.Shown


def test_values_stay_as_written(host, fm, remotes):
    with open(remotes, "a") as f:
        f.write("\n[Odd Case]\ntype = local\nMixedKey = 100% sure; not a comment\nempty =\n")
    ask_to_remove(host, fm, "mine")
    answer(host, yes=True)
    text = open(remotes).read()
    assert "MixedKey = 100% sure; not a comment" in text and "[Odd Case]" in text
    assert dump()["Odd Case"] == {"type": "local", "MixedKey": "100% sure; not a comment", "empty": ""}


def _write_failure():
    """As a user who cannot write into the rclone folder: the old file stays, and the user is told."""
    import hostsim
    from actions_support import FM
    from Plugins.SystemPlugins.FileManagerKIV import main
    host = hostsim.start()
    host.reset()
    config = make_remotes()
    before = open(config).read()
    FM.LeftPath.value = FM.RightPath.value = "/home/root/"
    fm = open_file_manager(host)
    shown = []
    start = fm.KIVdialogStart
    fm.KIVdialogStart = lambda d, t, m, ikona="question", red=False, YesNo=False: (
        shown.append((d, t, m, ikona, red, YesNo)), start(d, t, m, ikona=ikona, red=red, YesNo=YesNo))
    fm["list_left"].changeDir(None)
    select_entry(fm["list_left"], "/net/mine/")
    from_menu(host, fm, "remove_source")
    os.chmod(os.path.dirname(config), 0o555)
    answer(host, yes=True)
    assert open(config).read() == before
    assert shown == [QUESTION, NOT_REMOVED] and fm.cacheDialog.Shown
    assert [n for n in os.listdir(os.path.dirname(config))] == ["rclone.conf"]   # no temporary file left
    assert "mine" in main.config_INI.sections()
    os.chmod(os.path.dirname(config), 0o755)
    assert map_path(CONFIG) == config


def test_a_write_that_fails_leaves_the_old_file_and_says_so():
    run_unprivileged(_write_failure)
