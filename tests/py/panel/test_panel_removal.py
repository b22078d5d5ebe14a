"""Removal of skins and plugins on real folders under KIV_ROOT: the expanded lists, refusals, the
question, the deletion with its traps (the folder's own skin.xml, links, mounts, names that look
like the other kind), failures shown, and where the cursor stands afterwards."""
import os
import subprocess

import pytest

from Components.config import config
from Screens.MessageBox import MessageBox
from mounts import mounting
from panelfix import EXTENSIONS, SKINS, YELLOW, current_id, ids, rows, titles, to_row


def skin(root, name):
    root.write(SKINS + name + "/skin.xml", "<skin/>")
    root.write(SKINS + name + "/images/a.png", "png")


def plugin(root, name, entry="plugin.py"):
    root.write(EXTENSIONS + name + "/" + entry, "")
    root.write(EXTENSIONS + name + "/data/x.txt", "x")


def use_skin(name):
    config.skin.primary_skin.value = name + "/skin.xml"


def listed_order(root, folder, names):
    """`names` in the order the file system lists the folder."""
    return [n for n in os.listdir(root.map(folder)) if n in names]


def expand_skins(host, panel):
    to_row(host, panel, "ID_osdgui", "ID_removeskins")
    host.press("OK")


def expand_plugins(host, panel):
    to_row(host, panel, "ID_plugins", "ID_pluginsremove")
    host.press("OK")


def choose(host, panel, name):
    while titles(panel)[panel["extraList"].index] != name:
        host.press("DOWN")
    host.press("OK")


def test_skin_rows(host, panel, root):
    use_skin("Other")
    for name in ("Corvel", "MySkin"):
        skin(root, name)
    root.mkdir(SKINS + "fonts")
    root.write(SKINS + "skin.xml", "<skin/>")           # the folder's own skin file lists no "." row
    root.write(SKINS + "readme.txt", "")
    expand_skins(host, panel)
    order = listed_order(root, SKINS, {"Corvel", "MySkin"})
    assert titles(panel)[9:] == order
    assert ids(panel)[9:] == ["SKN_" + n for n in order]
    assert [r[2] for r in rows(panel)[9:]] == ["Press OK to uninstall %s." % n for n in order]
    assert {r[0].path.rsplit("/", 1)[1] for r in rows(panel)[9:]} == {"blank.png"}
    assert panel["extraList"].index == 9 and panel["countR"].getText() == "11"


def test_skin_rows_after_the_lcd_row(host, panel, root):
    host.system_info["LCDSKINSetup"] = True
    skin(root, "MySkin")
    expand_skins(host, panel)
    assert ids(panel)[9:] == ["ID_removeskins", "SKN_MySkin"] and panel["extraList"].index == 10


def test_plugin_rows_by_their_entry_module(host, panel, root):
    plugin(root, "A", "plugin.so")
    plugin(root, "B", "plugin.pyc")
    plugin(root, "C", "plugin.py")
    root.write(EXTENSIONS + "D/__init__.py", "")
    root.write(EXTENSIONS + "plugin.py", "")            # not a row for the folder itself
    expand_plugins(host, panel)
    order = listed_order(root, EXTENSIONS, {"A", "B", "C"})
    assert ids(panel)[5:] == ["PLG_" + n for n in order]
    assert panel["extraList"].index == 5
    assert panel["countR"].getText() == "8" and panel["up"].visible and panel["down"].visible


def test_an_empty_expansion_stays_on_its_row(host, panel, root):
    root.mkdir(SKINS)
    expand_skins(host, panel)
    assert len(rows(panel)) == 9 and current_id(panel) == "ID_removeskins"


def test_a_missing_folder_ends_in_the_common_handler(host, panel, capfd):
    expand_skins(host, panel)
    out = capfd.readouterr().out
    assert "('tManager Error: ', FileNotFoundError(2, 'No such file or directory'))" in out
    assert len(rows(panel)) == 9


def test_expanding_again_drops_the_old_rows(host, panel, root):
    plugin(root, "A")
    expand_plugins(host, panel)
    plugin(root, "B")
    to_row(host, panel, "ID_plugins", "ID_pluginsremove")
    host.press("OK")
    assert sorted(ids(panel)[5:]) == ["PLG_A", "PLG_B"]


def test_the_skin_in_use_is_never_offered(host, panel, root):
    for name in ("Corvel", "MySkin", "Other"):
        skin(root, name)
    use_skin("MySkin")
    expand_skins(host, panel)
    assert sorted(titles(panel)[9:]) == ["Corvel", "Other"]
    use_skin("Other")                                    # changed while the rows stand
    choose(host, panel, "Other")
    assert panel["description"].getText() == \
        "Sorry but you can not remove Other, because Other is default skin. Choose another one."
    assert host.top() is panel and root.exists(SKINS + "Other/skin.xml")


@pytest.mark.parametrize("kind,name,text", [
    ("skin", "Corvel", "Sorry but you can not remove Corvel, because Corvel is default skin. Choose another one."),
    ("plugin", "tManager", "Sorry but you can not remove tManager. Choose another one."),
    ("plugin", "CorvelConfig", "Sorry but you can not remove CorvelConfig. Choose another one."),
])
def test_protected_names_are_refused(host, panel, root, kind, name, text):
    use_skin("Other")                                    # Corvel is refused even when not in use
    (skin if kind == "skin" else plugin)(root, name)
    (expand_skins if kind == "skin" else expand_plugins)(host, panel)
    choose(host, panel, name)
    assert panel["description"].getText() == text
    assert host.top() is panel
    assert (panel.skinForRemoving if kind == "skin" else panel.pluginForRemoving) == name


def test_other_letter_case_is_no_protected_name(host, panel, root):
    plugin(root, "tmanager")
    expand_plugins(host, panel)
    choose(host, panel, "tmanager")
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_YESNO


@pytest.mark.parametrize("kind,name,question,title", [
    ("skin", "MySkin", "Are you sure you want permanently remove MySkin skin?", "Remove skin?"),
    ("plugin", "Foo", "Are you sure you want permanently remove Foo plugin?", "Remove Plugin?"),
])
@pytest.mark.parametrize("answer", [False, None, 1, "yes"])
def test_only_yes_removes(host, panel, root, kind, name, question, title, answer):
    (skin if kind == "skin" else plugin)(root, name)
    (expand_skins if kind == "skin" else expand_plugins)(host, panel)
    choose(host, panel, name)
    box = host.top()
    assert (box.text, box.type, box.getTitle()) == (question, MessageBox.TYPE_YESNO, title)
    before = rows(panel)
    host.answer(answer)
    assert host.top() is panel and rows(panel) == before
    folder = SKINS if kind == "skin" else EXTENSIONS
    assert root.exists(folder + name)


def test_yes_removes_a_skin(host, panel, root):
    for name in ("MySkin", "Other"):
        skin(root, name)
    expand_skins(host, panel)
    choose(host, panel, "MySkin")
    host.answer(True)
    box = host.top()
    assert (box.text, box.type, box.timeout) == ("Skin has been removed!", MessageBox.TYPE_INFO, 5)
    assert not root.exists(SKINS + "MySkin") and root.exists(SKINS + "Other/skin.xml")
    assert len(rows(panel)) == 9 and current_id(panel) == "ID_removeskins"
    host.advance(5000)
    assert host.top() is panel


def test_yes_removes_a_plugin_with_links_as_links(host, panel, root):
    plugin(root, "Foo")
    outside = root.write("/home/root/keep.txt", "keep")
    os.symlink(os.path.dirname(outside), root.map(EXTENSIONS + "Foo/home"))
    os.symlink(outside, root.map(EXTENSIONS + "Foo/data/keep_link"))
    expand_plugins(host, panel)
    choose(host, panel, "Foo")
    host.answer(True)
    assert host.top().text == "Plugin has been removed!"
    assert not root.exists(EXTENSIONS + "Foo") and open(outside).read() == "keep"
    assert ids(panel) == ["ID_pluginlist", "ID_pluginsdownload", "ID_blank", "ID_pluginsuninstall", "ID_pluginsremove"]
    assert current_id(panel) == "ID_pluginsremove"


def test_a_skin_named_like_a_plugin_row_stays_a_skin(host, panel, root):
    skin(root, "xPLG_y")
    plugin(root, "xPLG_y")
    expand_skins(host, panel)
    choose(host, panel, "xPLG_y")
    assert host.top().text == "Are you sure you want permanently remove xPLG_y skin?"
    host.answer(True)
    assert not root.exists(SKINS + "xPLG_y") and root.exists(EXTENSIONS + "xPLG_y/plugin.py")


def test_a_link_in_place_of_the_folder_is_refused(host, panel, root, capfd):
    skin(root, "Real")
    skin(root, "Gone")
    expand_skins(host, panel)
    root.mkdir("/home")
    os.rename(root.map(SKINS + "Gone"), root.map("/home/Gone"))
    os.symlink(root.map("/home/Gone"), root.map(SKINS + "Gone"))     # swapped while the list was shown
    choose(host, panel, "Gone")
    host.answer(True)
    box = host.top()
    assert box.type == MessageBox.TYPE_ERROR and box.text.startswith("Skin could not be removed!")
    assert "a symbolic link" in box.text
    assert os.path.islink(root.map(SKINS + "Gone")) and root.exists("/home/Gone/skin.xml")
    assert "tManager - tManager.removeSkin: Skin could not be removed!" in capfd.readouterr().out
    assert len(rows(panel)) == 9 and current_id(panel) == "ID_removeskins"      # rebuilt all the same


def test_a_folder_gone_meanwhile_is_reported(host, panel, root):
    plugin(root, "Foo")
    expand_plugins(host, panel)
    choose(host, panel, "Foo")
    subprocess.run(["rm", "-rf", "--", root.map(EXTENSIONS + "Foo")], check=True)
    host.answer(True)
    assert host.top().type == MessageBox.TYPE_ERROR and "no such folder" in host.top().text


def test_a_listed_mount_point_stays(host, panel, root):
    plugin(root, "Foo")
    root.write(EXTENSIONS + "Foo/mnt/disk/precious", "data")
    root.write("/proc/mounts", "/dev/sda1 %s ext4 rw 0 0\n" % (EXTENSIONS + "Foo/mnt/disk"))
    expand_plugins(host, panel)
    choose(host, panel, "Foo")
    host.answer(True)
    box = host.top()
    assert box.type == MessageBox.TYPE_ERROR and "a file system is mounted here" in box.text
    assert root.exists(EXTENSIONS + "Foo/mnt/disk/precious")
    assert not root.exists(EXTENSIONS + "Foo/plugin.py") and not root.exists(EXTENSIONS + "Foo/data")


def test_a_mounted_file_system_inside_is_not_entered(host, panel, root):
    plugin(root, "Foo")
    mount_point = root.mkdir(EXTENSIONS + "Foo/media")
    with mounting(["/bin/mount", "-t", "tmpfs", "kiv-test", mount_point], mount_point, "no tmpfs can be mounted here"):
        with open(os.path.join(mount_point, "precious"), "w") as f:
            f.write("data")
        expand_plugins(host, panel)
        choose(host, panel, "Foo")
        host.answer(True)
        assert host.top().type == MessageBox.TYPE_ERROR
        assert os.path.exists(os.path.join(mount_point, "precious"))
        assert not root.exists(EXTENSIONS + "Foo/plugin.py")


def test_names_that_are_not_utf8(host, panel, root):
    name = b"Sk\xe9n"
    folder = os.fsencode(root.map(SKINS)) + name
    os.makedirs(folder)
    with open(folder + b"/skin.xml", "w") as f:
        f.write("<skin/>")
    expand_skins(host, panel)
    title = os.fsdecode(name)
    assert titles(panel)[9] == title and ids(panel)[9] == "SKN_" + title
    host.press("OK")
    # the question shows U+FFFD for what is not UTF-8: the host's label takes UTF-8 only
    assert host.top().text == "Are you sure you want permanently remove %s skin?" % name.decode("utf-8", "replace")
    host.answer(True)
    assert not os.path.exists(folder)


def test_counter_follows_the_expansion(host, panel, root):
    for n in ("A", "B", "C"):
        plugin(root, n)
    to_row(host, panel, "ID_plugins", "ID_pluginsremove")
    assert panel["countR"].getText() == "5" and not panel["up"].visible
    host.press("OK")
    assert panel["countR"].getText() == "8" and panel["up"].visible
    assert titles(panel)[4] == YELLOW + "Remove Plugins"
