"""Picture loading with its cache, picture headers, path helpers and translation."""
import os

import pytest

import hostsim
from Tools.Directories import (fileExists, pathExists, resolveFilename, SCOPE_CONFIG,
                               SCOPE_PLUGINS, SCOPE_SKIN, SCOPE_ACTIVE_SKIN)
from Tools.LoadPixmap import LoadPixmap


@pytest.mark.parametrize("writer,size", [
    (hostsim.write_png, (7, 3)), (hostsim.write_gif, (8, 4)),
    (hostsim.write_bmp, (9, 5)), (hostsim.write_jpeg, (10, 6)),
])
def test_picture_headers(host, tmp_path, writer, size):
    p = writer(str(tmp_path / "pic"), *size)
    assert LoadPixmap(p).size == size


def test_cache_and_failures(host, tmp_path):
    p = hostsim.write_png(str(tmp_path / "a.png"), 2, 2)
    a, b = LoadPixmap(path=p, cached=True), LoadPixmap(p, cached=True)
    c = LoadPixmap(p)
    assert a is b and c is not a
    junk = tmp_path / "junk.png"
    junk.write_text("not a picture")
    for bad in (str(junk), str(tmp_path / "missing.png")):
        with pytest.raises(Exception, match="Failed to load picture " + bad):
            LoadPixmap(bad, cached=True)
    assert [(os.path.basename(e.path), e.cached, e.ok) for e in host.events("pixmap.load")] == [
        ("a.png", True, True), ("a.png", True, True), ("a.png", False, True),
        ("junk.png", True, False), ("missing.png", True, False)]
    host.reset()
    assert LoadPixmap(p, cached=True) is not a


def test_paths_under_the_root(host):
    root = host.root.path
    host.root.write("/etc/enigma2/x.conf", "a=1\n")
    assert fileExists(root + "/etc/enigma2/x.conf") and fileExists(root + "/etc/enigma2")
    assert not fileExists(root + "/etc/enigma2/x.conf", "x")
    assert pathExists(root + "/etc") and not pathExists(root + "/nope")
    assert resolveFilename(SCOPE_CONFIG, "settings") == root + "/etc/enigma2/settings"
    assert resolveFilename(SCOPE_SKIN, "a.xml") == root + "/usr/share/enigma2/a.xml"
    assert resolveFilename(SCOPE_ACTIVE_SKIN) == root + "/usr/share/enigma2/Corvel/"
    import Plugins
    assert resolveFilename(SCOPE_PLUGINS, "Extensions/") == os.path.dirname(Plugins.__file__) + "/Extensions/"
    host.root.mark()
    host.root.write("/tmp/new", "n")
    os.remove(root + "/etc/enigma2/x.conf")
    assert host.root.changes() == {"created": ["/tmp/new"], "modified": [],
                                   "removed": ["/etc/enigma2/x.conf"]}


def test_translation_modes(host):
    from Plugins.SystemPlugins.FileManagerKIV import _ as package_tr
    assert _("Yes") == "Yes" and package_tr("No") == "No"
    host.translation("mark")
    assert _("Yes") == "\u00abYes\u00bb" and package_tr("No") == "\u00abNo\u00bb"
