"""The control panel as the host reaches it: the plugin loaded, its "tManager" main-menu entry
picked. The sandbox root holds a running softcam, a partition table with a disk, skin and plugin
folders to remove (put back at every start), a settings backup and a softcam script."""
import os
import shutil

from scenarios import ours, scenario

SKINS = "/usr/share/enigma2/"
EXTENSIONS = "/usr/lib/enigma2/python/Plugins/Extensions/"
PACKAGE = EXTENSIONS + "tManager/"

PARTITIONS = ("major minor  #blocks  name\n\n"
              "   8        0  976762584 sda\n"
              "   8        1  976760832 sda1\n"
              " 179        0    7634944 mmcblk0\n"
              " 179        1      65536 mmcblk0p1\n")
# folder -> file that makes it removable; the panel refuses Corvel, tManager and CorvelConfig
SKIN_FOLDERS = {"Corvel": "skin.xml", "MySkin": "skin.xml", "OldSkin": "skin.xml"}
PLUGIN_FOLDERS = {"tManager": "plugin.py", "CorvelConfig": "plugin.py", "DemoPlugin": "plugin.py",
                  "OldPlugin": "plugin.so"}


def write_if_missing(path, text):
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def copy_folder(path, source):
    """A copy of the image's folder: a link would let a deletion in the sandbox reach the image."""
    if os.path.lexists(path):
        return                        # something of the sandbox's own stands there
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copytree(source, path)


def sandbox(root):
    if not ours(root):
        return
    import Plugins
    image_package = os.path.join(os.path.dirname(os.path.abspath(Plugins.__file__)), "Extensions", "tManager")
    for sub in ("pics", "script"):
        copy_folder(root + PACKAGE + sub, os.path.join(image_package, sub))
    write_if_missing(root + "/etc/clist.list", "oscam")
    write_if_missing(root + "/proc/partitions", PARTITIONS)
    write_if_missing(root + "/usr/script/cam/oscam.sh", "#!/bin/sh\n")
    write_if_missing(root + "/media/hdd/backup/enigma2settingsbackup.tar.gz", "")
    for name, marker in SKIN_FOLDERS.items():
        write_if_missing(root + SKINS + name + "/" + marker, "<skin/>\n")
        write_if_missing(root + SKINS + name + "/skin_display.xml", "<skin/>\n")
    os.makedirs(root + SKINS + "fonts", exist_ok=True)
    for name, marker in PLUGIN_FOLDERS.items():
        write_if_missing(root + EXTENSIONS + name + "/" + marker, "")


@scenario("panel")
def demo_panel(host):
    """Left and right switch the lists, up and down move, OK acts on a detail row; the yellow rows
    at the end of Plugins and Video/OSD/Skin list folders that OK removes after a question."""
    sandbox(os.environ["KIV_ROOT"])
    host.load_plugin("Plugins.Extensions.tManager.plugin")
    for entry in host.menu_entries("mainmenu"):
        if entry[2] == "tManager":
            host.pick(entry)
            return
    raise RuntimeError("the control panel offers no main-menu entry")
