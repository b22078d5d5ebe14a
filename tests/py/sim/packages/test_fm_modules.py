"""Settings, mounting and the recording screens and objects of the file manager package."""
import os

import pytest

from Components.config import config
from Screens.VirtualKeyBoard import VirtualKeyBoard
from enigma import eServiceReference

from Plugins.SystemPlugins.FileManagerKIV import mount as rCloud
from Plugins.SystemPlugins.FileManagerKIV import settings
from Plugins.SystemPlugins.FileManagerKIV.mp.mp import MediaPlayer
from Plugins.SystemPlugins.FileManagerKIV.pack.packinstall import InstallSomething
from Plugins.SystemPlugins.FileManagerKIV.restart import restartModule
from Plugins.SystemPlugins.FileManagerKIV.services import AddEditServices, read_config
from Plugins.SystemPlugins.FileManagerKIV.settings import KIVconfig, _RCLONE_CONFIG

FM = config.plugins.filemanagerkiv


def test_settings_values():
    assert settings._PLUGIN_PATH == os.path.dirname(settings.__file__)
    assert not settings._PLUGIN_PATH.endswith("/")
    assert (settings._PLUGIN_NAME, settings._GODINA, settings._FOLDER_NAME) == (
        "FileManagerKIV", "2025", "FileManagerKIV")
    defaults = {n: getattr(FM, n).value for n in (
        "LeftPath", "RightPath", "truncatePath", "savePositonOnList", "makeBackupFileOnEdit",
        "stretchImages", "showstatusinplayer", "TSplayer", "player", "usePTN")}
    assert defaults == {"LeftPath": "/home/root/", "RightPath": "/home/root/",
                        "truncatePath": False, "savePositonOnList": True,
                        "makeBackupFileOnEdit": True, "stretchImages": False,
                        "showstatusinplayer": False, "TSplayer": "1", "player": "5002",
                        "usePTN": True}
    assert list(FM.player.choices) == ["1", "4097", "5001", "5002"]


def test_rclone_path_follows_the_root_of_the_test(host, monkeypatch, tmp_path):
    box = "/home/root/.config/rclone/rclone.conf"
    assert _RCLONE_CONFIG == host.root.map(box)
    host.root.write(box, "[x]\ntype = drive\n")
    with open(_RCLONE_CONFIG) as f:                      # usable as a path
        assert f.read().startswith("[x]")
    assert os.path.dirname(_RCLONE_CONFIG) == host.root.map("/home/root/.config/rclone")
    assert _RCLONE_CONFIG + ".bak" == host.root.map(box) + ".bak"
    assert os.fsencode(_RCLONE_CONFIG) == host.root.map(box).encode()
    assert _RCLONE_CONFIG.rfind("/") == len(host.root.map(box)) - len("/rclone.conf")
    monkeypatch.setenv("KIV_ROOT", str(tmp_path / "other"))
    assert str(_RCLONE_CONFIG) == str(tmp_path / "other") + box


def test_settings_screen_edits_and_saves(host):
    screen = host.open(KIVconfig)
    assert screen["config"].getCurrent()[1] is FM.truncatePath
    host.press("RIGHT")
    assert FM.truncatePath.value is True
    host.press("GREEN")
    assert screen not in host.stack()
    assert [e.path for e in host.events("config.save")][0] == "config.plugins.filemanagerkiv.truncatePath"
    host.open(KIVconfig)
    host.press("DOWN")
    host.press("LEFT")
    assert FM.savePositonOnList.value is False
    host.press("EXIT")
    assert FM.savePositonOnList.value is True               # cancelled
    assert len(host.stack()) == 1


RCLONE = "[gdrive]\ntype = drive\n\n[plain]\nvendor = other\n\n[nas]\ntype = sftp\n"


def test_mount_records_the_remotes_and_unmount_the_path(host):
    host.root.write("/home/root/.config/rclone/rclone.conf", RCLONE)
    rCloud.mount()
    rCloud.unmount("/net/gdrive/")
    assert [(e.kind, e.fields) for e in host.events("outside.mount")] == [
        ("outside.mount.mount", {"remotes": ["gdrive", "nas"]}),
        ("outside.mount.unmount", {"path": "/net/gdrive/"})]
    assert rCloud.mounted == ["/net/nas/"]


@pytest.mark.parametrize("fail,raised", [
    (OSError("mount failed"), OSError),
    (TimeoutError, TimeoutError),
    ("rclone died", RuntimeError),
])
def test_mount_failure(host, fail, raised):
    rCloud.fail = fail
    with pytest.raises(raised):
        rCloud.mount()
    assert len(host.events("outside.mount.mount")) == 1
    assert rCloud.mounted == []


@pytest.mark.parametrize("kwargs,fields", [
    ({}, {"newMount": True, "mountName": None}),
    ({"newMount": False, "mountName": "gdrive"}, {"newMount": False, "mountName": "gdrive"}),
])
def test_services_editor_opens_and_leaves_without_writing(host, kwargs, fields):
    host.root.write("/home/root/.config/rclone/rclone.conf", RCLONE)
    screen = host.open(AddEditServices, **kwargs)
    [ev] = host.events("outside.services.AddEditServices")
    assert ev.fields == fields
    assert ("gdrive" in screen["text"].getText()) is (not fields["newMount"])
    host.press("EXIT")
    assert len(host.stack()) == 1
    assert host.root.read("/home/root/.config/rclone/rclone.conf") == RCLONE


def test_services_editor_adds_a_source_marked_as_its_own(host):
    host.root.write("/home/root/.config/rclone/rclone.conf", RCLONE)
    host.open(AddEditServices)
    host.script(VirtualKeyBoard, "box")
    host.press("OK")                                     # name
    host.press("DOWN"), host.press("RIGHT")              # type: sftp
    host.press("DOWN")
    host.script(VirtualKeyBoard, "10.0.0.9")
    host.press("OK")                                     # host
    host.press("GREEN")
    assert len(host.stack()) == 1
    parser = read_config(_RCLONE_CONFIG)
    assert parser.sections() == ["gdrive", "plain", "nas", "box"]
    assert dict(parser.items("box")) == {"type": "sftp", "host": "10.0.0.9", "user": "",
                                         "pass": "", "vendor": "other"}


def test_services_editor_edits_and_renames_a_source(host):
    host.root.write("/home/root/.config/rclone/rclone.conf", RCLONE)
    screen = host.open(AddEditServices, newMount=False, mountName="nas")
    assert screen.kind.value == "sftp"
    host.script(VirtualKeyBoard, "nas2")
    host.press("OK")
    host.press("GREEN")
    parser = read_config(_RCLONE_CONFIG)
    assert parser.sections() == ["gdrive", "plain", "nas2"]
    assert parser.get("nas2", "vendor") == "other"


def test_restart_screen(host):
    host.open(restartModule)
    assert len(host.events("outside.restart.restartModule")) == 1
    host.answer(None, restartModule)


def test_installer_installs_in_the_hosts_console(host):
    from Screens.Console import Console
    packages = ["enigma2-plugin-extensions-filemanagerkiv", "'/media/usb/it'\\''s.ipk'"]
    inst = InstallSomething(host.session, packages)
    inst.install(opkg_update=False, with_restart=False)
    host.run_pending()
    assert isinstance(host.top(), Console) and host.top().getTitle() == "Installing"
    host.press("OK")
    inst.__installRST__()
    host.run_pending()
    host.press("OK")
    assert [(e.kind, e.fields) for e in host.events("outside.packinstall")][1:] == [
        ("outside.packinstall.install",
         {"packages": packages, "opkg_update": False, "with_restart": False}),
        ("outside.packinstall.__installRST__", {"packages": packages})]
    line = "opkg install enigma2-plugin-extensions-filemanagerkiv '/media/usb/it'\\''s.ipk'"
    assert [e.cmd for e in host.events("console.command")] == [line, "opkg update", line]


def test_media_player_playlist(host):
    mp = host.open(MediaPlayer)
    ref = eServiceReference(4097, 0, "/media/hdd/Film.mkv")
    ref.setName("Film")
    mp.playlist.addFile(ref)
    mp.playServiceRefEntry(ref)
    assert [(e.kind, e.ref) for e in host.events("outside.mp") if "ref" in e.fields] == [
        ("outside.mp.addFile", ref.toString()), ("outside.mp.playServiceRefEntry", ref.toString())]
    assert mp["filelist"].rowTexts() == ["> Film"]
    host.press("EXIT")


def test_scripted_state_is_cleared_at_reset(host):
    from Plugins.SystemPlugins.FileManagerKIV import mount, ticker
    mount.fail = "no network"
    ticker.hold = True
    host.reset()
    assert mount.fail is None and ticker.hold is False
