"""Picture loading with its cache, picture headers, path helpers and translation."""
import os

import pytest

import hostsim
from Tools.Directories import (fileExists, pathExists, resolveFilename, SCOPE_CONFIG,
                               SCOPE_PLUGINS, SCOPE_SKIN, SCOPE_ACTIVE_SKIN)
from Tools.LoadPixmap import LoadPixmap


def _svg(path, width, height):
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"/>' % (width, height))


# The host's LoadPixmap goes by the path's last characters alone: ".png", ".jpg", ".svg" or a
# final "." (a JPEG with its alpha channel beside it); its loaders then read the file's content.
@pytest.mark.parametrize("name,make,outcome", [
    ("p.png", hostsim.write_png, (7, 3)),
    ("j.jpg", hostsim.write_jpeg, (7, 3)),
    ("v.svg", _svg, "SVG"),
    ("pair.", None, (7, 3)),                                   # "pair.rgb.jpg" with "pair.a.png"
    ("missing.png", None, None),                               # missing: None, no exception
    ("junk.png", lambda p, w, h: open(p, "w").write("junk"), None),
    ("wrong.png", hostsim.write_jpeg, None),                   # a JPEG is no PNG
    ("wrong.jpg", hostsim.write_png, None),
    ("DSC_0001.JPG", hostsim.write_jpeg, Exception),           # the ending is compared exactly
    ("Scan.PNG", hostsim.write_png, Exception),
    ("holiday.jpeg", hostsim.write_jpeg, Exception),
    ("anim.gif", hostsim.write_gif, Exception),
    ("noext", None, Exception),
])
def test_load_pixmap_goes_by_the_exact_ending(host, tmp_path, name, make, outcome):
    p = str(tmp_path / name)
    if make:
        make(p, 7, 3)
    if name == "pair.":
        hostsim.write_jpeg(p + "rgb.jpg", 7, 3)
        hostsim.write_png(p + "a.png", 7, 3)
    if outcome is Exception:
        with pytest.raises(Exception, match=r"^Neither \.png nor \.jpg nor \.svg, please fix file extension$"):
            LoadPixmap(p, cached=False)
        return
    pix = LoadPixmap(p, cached=False)
    if outcome is None:
        assert pix is None
    elif outcome == "SVG":
        assert pix.format == "SVG"
    else:
        assert pix.size == outcome


def test_the_loaders_read_by_content_whatever_the_name(host, tmp_path):
    from enigma import loadJPG, loadPNG
    jpeg = hostsim.write_jpeg(str(tmp_path / "DSC_0001.JPG"), 6, 4)
    png = hostsim.write_png(str(tmp_path / "Scan.PNG"), 5, 3)
    assert loadJPG(jpeg, 0).size == (6, 4) and loadPNG(png, 0, 0).size == (5, 3)
    assert loadPNG(jpeg, 0, 0) is None and loadJPG(png, 0) is None
    # the host's loadJPG also takes the alpha channel's pixmap before its cache flag
    assert loadJPG(jpeg, None, 0).size == (6, 4) and loadJPG(jpeg, loadPNG(png, 0, 0), 1).cached


# The host takes a picture's name through SWIG as a C string: strict UTF-8 only. A name that is
# not (its surrogate escapes) never reaches a file, whether the file is there or not.
@pytest.mark.parametrize("call", [
    lambda path: __import__("enigma").loadPNG(path, 0, 0),
    lambda path: __import__("enigma").loadJPG(path, 0),
    lambda path: __import__("enigma").loadSVG(path),
    lambda path: __import__("enigma").ePicLoad().startDecode(path),
    lambda path: __import__("enigma").ePixmap(None).setPixmapFromFile(path),
], ids=["loadPNG", "loadJPG", "loadSVG", "startDecode", "setPixmapFromFile"])
def test_a_picture_name_that_is_not_utf8_is_refused(host, tmp_path, call):
    name = os.fsdecode(os.fsencode(tmp_path) + b"/caf\xe9.png")
    hostsim.write_png(name, 2, 2)
    for refused in (name, os.fsencode(name), None):
        with pytest.raises(TypeError, match=r"argument 2 of type 'char const \*'"):
            call(refused)
    assert call(str(tmp_path / "missing.png")) in (None, 1)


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
    from enigma import loadPNG
    p = hostsim.write_png(str(tmp_path / "a.png"), 2, 2)
    a, b = LoadPixmap(path=p, cached=True), LoadPixmap(p, cached=True)
    c = LoadPixmap(p)                        # the host's LoadPixmap caches a PNG only when asked
    assert a is b and c is not a and loadPNG(p) is a      # loadPNG itself caches by default
    assert LoadPixmap(str(tmp_path / "missing.png"), cached=True) is None
    assert [(os.path.basename(e.path), e.cached, e.ok) for e in host.events("pixmap.load")] == [
        ("a.png", True, True), ("a.png", True, True), ("a.png", False, True), ("a.png", True, True),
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
    host.translation({"Yes": "Da", "No": "Ne"})
    assert (_("Yes"), package_tr("No"), _("Cancel")) == ("Da", "Ne", "Cancel")
