"""An rclone configuration that the parser refuses names no network remote: the menu key keeps
working, the permission rows still change local entries and say once that remotes are not
recognised, and nothing of the file reaches the log."""
import os
import stat

import pytest

from Plugins.SystemPlugins.FileManagerKIV import main

from actions_support import LEFT, choose, error, from_menu, select, select_entry

RCLONE = "/home/root/.config/rclone/rclone.conf"
SECRET = "S3cr3t"
NOTICE = (-1, "Information", "The rclone configuration file cannot be read (it may be encrypted), so network "
          "sources are not recognised here.", "information", False, False)
DEVICE_ROWS = ["refresh", "calculate_folder_size", "settings", "about"]
REMOTE_ROWS = ["edit_source", "remove_source", "refresh", "calculate_folder_size", "settings", "about"]

# files the parser refuses, each with a secret it must not repeat
REFUSED = {
    "encrypted": "# Encrypted rclone configuration File\n\nRCLONE_ENCRYPT_V0:\n%sBASE64ARMOUR==\n" % SECRET,
    "a line without =": "[gdrive]\ntype = drive\npass %s\n" % SECRET,
    "a section twice": "[gdrive]\ntype = drive\n[gdrive]\npass = %s\n" % SECRET,
    "a key twice": "[gdrive]\ntype = drive\npass = %s\npass = %s\n" % (SECRET, SECRET),
    "a key before any section": "pass = %s\n[gdrive]\ntype = drive\n" % SECRET,
}


def write_config(host, text):
    host.root.write(RCLONE, text)


def menu_keys(host):
    host.press("MENU")
    keys = [row[1] for row in host.events("outside.popup.start")[-1].text_in_rows]
    host.press("EXIT")
    return keys


@pytest.mark.parametrize("kind", sorted(REFUSED))
def test_the_menu_opens_on_a_refused_file(host, fm, capsys, kind):
    write_config(host, "[gdrive]\ntype = drive\nvendor = other\n")
    pane = fm["list_left"]
    pane.changeDir(None)
    select_entry(pane, "/net/gdrive/")
    assert menu_keys(host) == REMOTE_ROWS
    # read once into the shared object, then made unreadable: no remote, whatever it held
    write_config(host, REFUSED[kind])
    assert menu_keys(host) == DEVICE_ROWS
    assert menu_keys(host) == DEVICE_ROWS
    assert main.config_INI.sections() == ["gdrive"]
    out = capsys.readouterr().out
    assert SECRET not in out and out.count("the rclone configuration cannot be read") == 1
    assert "KIVmain.Menu" not in out


@pytest.mark.parametrize("kind", sorted(REFUSED) + ["a folder"])
def test_a_permission_row_changes_a_local_entry_and_says_so_once(host, fm, messages, capsys, kind):
    if kind == "a folder":
        os.makedirs(host.root.map(RCLONE))
    else:
        write_config(host, REFUSED[kind])
    x = host.root.map(LEFT + "x.txt")
    os.chmod(x, 0o600)
    select(fm, "x.txt")
    from_menu(host, fm, "set_permission")
    choose(host, fm, "777")
    assert stat.S_IMODE(os.stat(x).st_mode) == 0o777 and messages == [NOTICE]
    host.press("OK")
    from_menu(host, fm, "set_permission")
    choose(host, fm, "444")
    assert stat.S_IMODE(os.stat(x).st_mode) == 0o444 and messages == [NOTICE]
    assert SECRET not in capsys.readouterr().out


def test_a_byte_order_mark_is_no_part_of_the_first_section(host, fm, messages):
    write_config(host, "\ufeff[left]\ntype = sftp\nvendor = other\n")
    select(fm, "x.txt")
    from_menu(host, fm, "set_permission")
    choose(host, fm, "777")
    assert messages == [error("Command not allowed on remote machine.")]
    assert main.config_INI.sections() == ["left"]
