"""The panel drawn from its skins: no widget cut by its window and no text wider than its widget,
on every category, with the removal rows, and at the smaller desktop (its own interpreter)."""
import pytest

from fresh import run_fresh
from hostsim import snapshot
from panelfix import CATEGORIES, EXTENSIONS, to_category, to_row


def test_no_finding_on_any_category(host, panel):
    host.root.write(EXTENSIONS + "SomePluginWithALongFolderName/plugin.py", "")
    for category in CATEGORIES:
        to_category(host, panel, category)
        assert snapshot.findings(host) == [], category
    to_row(host, panel, "ID_plugins", "ID_pluginsremove")
    host.press("OK")
    for _ in range(3):
        host.press("UP")
        assert snapshot.findings(host) == []
    snapshot.draw(host)


def _small_desktop():
    import hostsim
    from hostsim import snapshot
    from panelfix import CATEGORIES, link_package_data, open_panel, to_category
    host = hostsim.start()
    link_package_data(host.root)
    panel = open_panel(host)
    for category in CATEGORIES:
        to_category(host, panel, category)
        assert snapshot.findings(host) == [], category
    host.press("RIGHT")
    assert snapshot.findings(host) == []


def test_no_finding_at_1280_by_720():
    run_fresh(_small_desktop, {"KIV_DESKTOP": "1280x720"})
