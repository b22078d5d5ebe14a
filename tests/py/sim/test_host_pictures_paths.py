"""Picture loading with its cache, picture headers, path helpers and translation."""
import os

import pytest

import hostsim
from Tools.Directories import (fileExists, pathExists, resolveFilename, SCOPE_CONFIG,
                               SCOPE_PLUGINS, SCOPE_SKIN, SCOPE_ACTIVE_SKIN)
from Tools.LoadPixmap import LoadPixmap


@pytest.mark.parametrize("writer,name,size", [
    (hostsim.write_png, "p.png", (7, 3)), (hostsim.write_jpeg, "j.jpg", (10, 6)),
])
def test_load_pixmap_reads_pictures_by_extension(host, tmp_path, writer, name, size):
    p = writer(str(tmp_path / name), *size)
    assert LoadPixmap(p).size == size


@pytest.mark.parametrize("make,name,outcome", [
    (None, "missing.png", None),                               # missing: None, no exception
    (lambda p: open(p, "w").write("junk"), "junk.png", None),  # unreadable: None
    (lambda p: hostsim.write_jpeg(p, 2, 2), "wrong.png", None),  # a JPEG is no PNG
    (lambda p: hostsim.write_gif(p, 2, 2), "anim.gif", Exception),   # no loader for .gif
    (None, "noext", Exception),
])
def test_load_pixmap_failures(host, tmp_path, make, name, outcome):
    p = str(tmp_path / name)
    if make:
        make(p)
    if outcome is Exception:
        with pytest.raises(Exception, match="neither .png nor .jpg"):
            LoadPixmap(p, cached=True)
    else:
        assert LoadPixmap(p, cached=True) is None


@pytest.mark.parametrize("writer,size", [
    (hostsim.write_png, (7, 3)), (hostsim.write_gif, (8, 4)),
    (hostsim.write_bmp, (9, 5)), (hostsim.write_jpeg, (10, 6)),
])
def test_picture_files_are_read_with_the_real_image_library(tmp_path, writer, size):
    from PIL import Image
    p = writer(str(tmp_path / "pic"), *size)
    with Image.open(p) as im:
        assert im.size == size
    assert hostsim.pictures.decode(p).size == size


def test_cache(host, tmp_path):
    p = hostsim.write_png(str(tmp_path / "a.png"), 2, 2)
    a, b = LoadPixmap(path=p, cached=True), LoadPixmap(p, cached=True)
    c = LoadPixmap(p)
    assert a is b and c is not a
    assert LoadPixmap(str(tmp_path / "missing.png"), cached=True) is None
    assert [(os.path.basename(e.path), e.cached, e.ok) for e in host.events("pixmap.load")] == [
        ("a.png", True, True), ("a.png", True, True), ("a.png", False, True),
        ("missing.png", True, False)]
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
