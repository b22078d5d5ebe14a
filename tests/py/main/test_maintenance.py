"""The file manager looking after itself: about box and version, the image-server remotes in the
rclone configuration, restart, update check and update, and the shell runner."""
import os
import stat
import textwrap

import pytest

from Components.config import config
from hostsim import pixmap_of
from Screens.Console import Console
from Screens.MessageBox import MessageBox
from Plugins.SystemPlugins.FileManagerKIV import main
from Plugins.SystemPlugins.FileManagerKIV.restart import restartModule
from file_manager import open_file_manager

FM = config.plugins.filemanagerkiv
UPDATE_PACKAGE = "enigma2-plugin-extensions-filemanagerkiv"
VERSION_QUERY = "list-installed enigma2-plugin-systemplugins-filemanager-kiv"


@pytest.fixture
def fm(host):
    os.makedirs(host.root.map("/home/root"), exist_ok=True)
    FM.LeftPath.value = "/home/root/"
    FM.RightPath.value = "/home/root/"
    screen = open_file_manager(host)
    yield screen
    if any(s is screen for s in host.stack()):
        host.answer(None, main.KIVmain)


def opkg_calls(host):
    return [" ".join(c["argv"]) for c in host.commands() if isinstance(c, dict) and c.get("tool") == "opkg"]


# ---------------------------------------------------------------- about and version

@pytest.mark.parametrize("stdout,version", [
    ("enigma2-plugin-systemplugins-filemanager-kiv - 3.1.4 - r2\n", "3.1.4"),
    ("enigma2-plugin-systemplugins-filemanager-kiv -  3.1.4  \n", "3.1.4"),
    ("", "n/a"),                                      # not installed
    ("Unknown package.\n", "n/a"),
])
def test_about_shows_the_installed_version(host, fm, stdout, version):
    host.tools.script("opkg", [{"match": "^list-installed", "stdout": stdout}])
    host.press("BLUE")
    dlg = fm.cacheDialog
    assert dlg.Shown
    assert dlg["imgname"].getText() == "FileManager-KIV"
    assert dlg["message"].getText() == "v. %s\nTarnE2 - 2025" % version
    assert not dlg.pitanje and os.path.basename(pixmap_of(dlg["pic"])).startswith("information")
    assert VERSION_QUERY in opkg_calls(host)
    host.press("EXIT")                                 # the information goes away
    assert not dlg.Shown


def test_version_is_na_when_opkg_fails(host, fm):
    host.tools.script("opkg", [{"match": ".", "stderr": "opkg: cannot lock\n", "exit": 1}])
    assert fm.getPluginVersion() == "n/a"


# ---------------------------------------------------------------- shell runner

@pytest.mark.parametrize("cmd,result,logged", [
    ("printf 'a\\nb\\n'", "a\nb\n", False),
    ("true", "", False),
    ("printf 'out'; printf 'bad thing\\n' >&2; exit 1", "bad thing\n", True),
    ("printf 'x\\377y'", "x\ufffdy", False),               # not UTF-8: replaced, not raised
    ("printf '\\377' >&2; exit 3", "\ufffd", True),
])
def test_execute(fm, capsys, cmd, result, logged):
    capsys.readouterr()
    assert fm.execute(cmd) == result
    out = capsys.readouterr().out
    assert ("Error: failed to execute command: " + cmd in out) is logged


@pytest.mark.skipif(bool(os.environ.get("KIV_TEST_EMULATOR")),
                    reason="qemu-user runs a spawned child as a fork of its own, whose failed exec is no spawn error")
def test_execute_of_a_line_that_cannot_start_says_why(fm, capsys):
    capsys.readouterr()
    line = "true " + "x" * 200000                       # longer than the kernel takes for one argument
    assert "Argument list too long" in fm.execute(line)
    assert "Error: failed to execute command: true xxx" in capsys.readouterr().out


def test_execute_blocks_until_the_command_ends(fm, tmp_path):
    marker = tmp_path / "done"
    fm.execute("sleep 0.2; touch '%s'" % marker)
    assert marker.exists()


# ---------------------------------------------------------------- rclone configuration

def conf_path():
    return main._RCLONE_CONFIG


def expected_sections(server, version):
    return textwrap.dedent("""\
        [Tarne2 Images]
        type = http
        host = https://{s}:443/OU/images/{v}/
        port = 443
        rw = no
        path = /OU/images/6.5/
        user = 
        pass = 
        url = https://{s}:443/OU/images/{v}/
        vendor = other
        protocol = Web server directory (HTTPS)

        [Tarne2 Plugins]
        type = http
        host = https://{s}:443/OU/images/Plugins/
        port = 443
        rw = no
        path = /OU/images/Plugins/
        user = 
        pass = 
        url = https://{s}:443/OU/images/Plugins/
        vendor = other
        protocol = Web server directory (HTTPS)

        """).format(s=server, v=version)


def test_new_rclone_file_with_missing_folders(host, fm, monkeypatch):
    monkeypatch.setenv("KIV_IMAGE_SERVER", "images.test")
    host.branding["getImageVersion"] = "7.1"
    folder = os.path.dirname(conf_path())
    assert not os.path.exists(folder)
    fm.writeTarne2rCloud()
    with open(conf_path()) as f:
        assert f.read() == expected_sections("images.test", "7.1") + " "
    fm.writeTarne2rCloud()                              # twice: the same file
    with open(conf_path()) as f:
        assert f.read() == expected_sections("images.test", "7.1") + " "
    assert os.listdir(folder) == [os.path.basename(conf_path())]


def test_rewrite_keeps_other_remotes_and_the_mode(host, fm, monkeypatch, capsys):
    monkeypatch.setenv("KIV_IMAGE_SERVER", "images.test")
    host.branding["getImageVersion"] = "7.1"
    mine = ("[MyDrive]\ntype = drive\nClient_Id = Abc%d\ntoken = {\"access_token\":\"SECRET-TOKEN\"}\n\n"
            "[nas]\ntype = sftp\nhost = 10.0.0.2\npass = S3cr%t\n\n")
    old_image = "[Tarne2 Images]\ntype = http\nurl = https://old.example/\n\n"
    os.makedirs(os.path.dirname(conf_path()), exist_ok=True)
    with open(conf_path(), "w") as f:
        f.write(mine[:mine.index("[nas]")] + old_image + mine[mine.index("[nas]"):])
    os.chmod(conf_path(), 0o640)
    capsys.readouterr()
    fm.writeTarne2rCloud()
    with open(conf_path()) as f:
        text = f.read()
    images, plugins = expected_sections("images.test", "7.1").split("[Tarne2 Plugins]")
    assert text == mine[:mine.index("[nas]")] + images + mine[mine.index("[nas]"):] + "[Tarne2 Plugins]" + plugins
    assert stat.S_IMODE(os.stat(conf_path()).st_mode) == 0o640
    assert os.listdir(os.path.dirname(conf_path())) == [os.path.basename(conf_path())]
    out = capsys.readouterr().out
    assert "SECRET-TOKEN" not in out and "S3cr%t" not in out


def test_rewrite_through_a_link_keeps_the_link_owner_and_group(host, fm, monkeypatch):
    monkeypatch.setenv("KIV_IMAGE_SERVER", "images.test")
    real = host.root.map("/media/hdd/rclone.conf")
    os.makedirs(os.path.dirname(real))
    with open(real, "w") as f:
        f.write("[nas]\ntype = sftp\n\n")
    os.chmod(real, 0o600)
    if os.geteuid() == 0:
        os.chown(real, 4321, 8765)
    os.makedirs(os.path.dirname(conf_path()), exist_ok=True)
    os.symlink(real, conf_path())
    fm.writeTarne2rCloud()
    assert os.path.islink(conf_path())                  # the link stays and the real file follows
    with open(real) as f:
        assert f.read().startswith("[nas]\ntype = sftp\n\n[Tarne2 Images]\n")
    st = os.stat(real)
    assert stat.S_IMODE(st.st_mode) == 0o600
    if os.geteuid() == 0:
        assert (st.st_uid, st.st_gid) == (4321, 8765)


def test_an_encrypted_configuration_is_left_untouched(host, fm, capsys):
    armoured = "# Encrypted rclone configuration File\n\nRCLONE_ENCRYPT_V0:\nq83bFGt8Zb3kKNzj0ho=\n"
    os.makedirs(os.path.dirname(conf_path()), exist_ok=True)
    with open(conf_path(), "w") as f:
        f.write(armoured)
    capsys.readouterr()
    fm.writeTarne2rCloud()
    with open(conf_path()) as f:
        assert f.read() == armoured
    assert "FileManagerKIV - writeTarne2rCloud - the rclone configuration is encrypted" in capsys.readouterr().out


def test_folder_that_cannot_be_made_is_logged_and_the_write_fails(host, fm, capsys, monkeypatch):
    # A file where a folder should be: creating the folder fails, then the write does.
    blocker = os.path.dirname(os.path.dirname(conf_path()))
    os.makedirs(os.path.dirname(blocker), exist_ok=True)
    open(blocker, "w").close()
    monkeypatch.setattr(main, "_RCLONE_CONFIG", blocker + "/rclone/rclone.conf")
    capsys.readouterr()
    with pytest.raises(OSError):
        fm.writeTarne2rCloud()
    assert "FileManagerKIV --main--KIVMain--writeTarne2rCloud: " in capsys.readouterr().out


# ---------------------------------------------------------------- restart

def test_restart_opens_the_restart_screen_and_closes(host, fm):
    host.press("YELLOW")
    assert isinstance(host.top(), restartModule)
    host.answer(None, restartModule)
    assert not any(s is fm for s in host.stack())


# ---------------------------------------------------------------- update check and update

@pytest.fixture
def slow_opkg(tmp_path, monkeypatch):
    """An opkg whose "update" takes a while and whose upgrade list names the plugin only once
    the update has finished."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    marker = tmp_path / "updated"
    log = tmp_path / "opkg.log"
    tool = bin_dir / "opkg"
    tool.write_text(textwrap.dedent("""\
        #!/bin/sh
        echo "$*" >> '{log}'
        case "$1" in
          update) sleep 0.3; touch '{marker}' ;;
          list-upgradable)
            echo "enigma2-plugin-extensions-other - 1.0 - 1.1"
            [ -e '{marker}' ] && [ -e '{listed}' ] && echo "{pkg} - 1.0 - 1.1" ;;
        esac
        exit 0
        """).format(log=log, marker=marker, listed=tmp_path / "listed", pkg=UPDATE_PACKAGE))
    tool.chmod(0o755)
    monkeypatch.setenv("PATH", "%s:%s" % (bin_dir, os.environ["PATH"]))

    def listed(yes):
        if yes:
            (tmp_path / "listed").touch()
        return log
    return listed


def test_update_check_waits_for_the_update_then_asks(host, fm, slow_opkg):
    log = slow_opkg(True)
    assert fm.doCheckUpdate() is None                  # returns at once; a worker checks
    host.join_threads("doCheckUpdate")
    host.run_until(lambda: isinstance(host.top(), MessageBox))
    assert log.read_text().split("\n")[:2] == ["update", "list-upgradable"]
    box = host.top()
    assert box.text == "New version is avaiable. Do you want to install?"
    assert box.type == MessageBox.TYPE_YESNO and box.default is True
    host.press("OK")                                   # "Yes" is marked
    (install,) = host.events("outside.packinstall.install")
    assert list(install.packages) == [UPDATE_PACKAGE]
    assert install.opkg_update is True and install.with_restart is False
    assert fm.InstallNesto is not None
    host.answer(None, Console)                         # the installer's console


def test_update_check_without_a_new_version_asks_nothing(host, fm, slow_opkg):
    slow_opkg(False)
    fm.doCheckUpdate()
    host.join_threads("doCheckUpdate")
    host.advance(100)
    assert host.top() is fm


def test_update_check_answer_for_a_closed_screen_is_dropped(host, fm, slow_opkg, capsys):
    slow_opkg(True)
    fm.doCheckUpdate()
    host.press("EXIT")
    assert fm not in host.stack()
    capsys.readouterr()
    host.join_threads("doCheckUpdate")
    host.advance(100)
    # nothing reached the closed screen: no question, and no failed call logged
    assert not any(isinstance(s, MessageBox) for s in host.stack())
    assert capsys.readouterr().out == ""


@pytest.mark.parametrize("answer,installs", [
    (True, True), (False, False), (None, False), ("yes", False), (2, False),
])
def test_do_update_installs_only_on_yes(host, fm, answer, installs):
    fm.doUpdate(answer)
    assert bool(host.events("outside.packinstall.install")) is installs
    if installs:
        host.answer(None, Console)                     # the installer's console
