"""Helpers of the control-panel tests: the package's data under KIV_ROOT, the panel opened from
the main menu, and moves by keys."""
import os

from buildtree import IMAGE_PY

PACKAGE = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/"
PICS = PACKAGE + "pics/"
SCRIPT = PACKAGE + "script/netinfo_script.sh"
SKINS = "/usr/share/enigma2/"
EXTENSIONS = "/usr/lib/enigma2/python/Plugins/Extensions/"
IMAGE_PACKAGE = os.path.join(IMAGE_PY, "Plugins", "Extensions", "tManager")

CATEGORIES = ["ID_cam", "ID_software", "ID_devicemanager", "ID_plugins", "ID_osdgui", "ID_keyboard",
              "ID_network", "ID_scripts"]
YELLOW = "\\c00ffbf00"


def link_package_data(root):
    """The package's pictures and scripts at their box paths (linked from the image), as on a
    receiver; nothing else of the image tree is reachable through the root."""
    for sub in ("pics", "script"):
        target = root.map(PACKAGE + sub)
        if not os.path.lexists(target):
            os.makedirs(os.path.dirname(target), exist_ok=True)
            os.symlink(os.path.join(IMAGE_PACKAGE, sub), target)


def open_panel(host):
    """Loads the plugin as the host does and picks its main-menu entry."""
    host.load_plugin("Plugins.Extensions.tManager.plugin")
    entries = [e for e in host.menu_entries("mainmenu") if e[2] == "tManager"]
    assert len(entries) == 1, entries
    return host.pick(entries[0])


def rows(panel, which="extraList"):
    return list(panel[which].list)


def ids(panel, which="extraList"):
    return [r[3] for r in rows(panel, which)]


def titles(panel, which="extraList"):
    return [r[1] for r in rows(panel, which)]


def current_id(panel, which="extraList"):
    return panel[which].getCurrent()[3]


def to_category(host, panel, category):
    """From the main list's focus, moves its cursor onto a category by keys."""
    target = CATEGORIES.index(category)
    while panel["mainList"].index != target:
        host.press("DOWN" if panel["mainList"].index < target else "UP")


def to_row(host, panel, category, row_id, nth=0):
    """Focus on the detail row `row_id` of a category (the nth row of that id), by keys."""
    if panel.selectedList is panel["extraList"]:
        host.press("LEFT")
    to_category(host, panel, category)
    host.press("RIGHT")
    wanted = [i for i, r in enumerate(rows(panel)) if r[3] == row_id][nth]
    while panel["extraList"].index != wanted:
        host.press("DOWN")
    assert current_id(panel) == row_id


def marker_shown(panel, name):
    return panel[name].visible
