"""Every skin we ship stands on its own: the inline skins of the modules' screen classes and the
skin files under data/. An image of the receiver's family may ship no emergency skin and any box
skin, and the host refuses a screen whose colour it cannot name; so colours are values, fonts are
the host's own body font or ones our modules register from files we ship, and pictures are files
of our own plugin folders that the image tree holds. The host draws a widget's picture at the
picture's own size unless the skin asks it to scale (scale="1"): every picture covers the area
its skin gives it, or is scaled to it."""
import importlib
import os
import re
import xml.etree.ElementTree as ET

from PIL import Image

from buildtree import IMAGE_PY, REPO
from fresh import run_fresh

BOX_PY = "/usr/lib/enigma2/python/"
# our plugin folders, below the image's python folder
OWN_FOLDERS = ("Plugins/Extensions/tManager/", "Plugins/SystemPlugins/FileManagerKIV/",
               "Plugins/Extensions/IMDbKIV/", "Tools/KIVplayer/")
# the host's body font (skin.py falls back to it for every font a skin lacks)
HOST_FONTS = {"Regular"}
# attributes the host reads as picture files (skin.py, collectAttributes)
PICTURE_ATTRIBUTES = {"pixmap", "pointer", "seek_pointer", "backgroundPixmap", "selectionPixmap",
                      "selectionPixmapLarge", "sliderPixmap", "scrollbarSliderPicture",
                      "scrollbarbackgroundPixmap", "scrollbarBackgroundPicture"}
# the values both host families read as "scale" (skin.py); the receiver family's scaleFlags
# is unknown to the other
SCALING = {"1", "enabled", "on", "scale", "true", "yes"}
COLOUR_VALUE = re.compile(r"#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$")
TEMPLATE_FONT = re.compile(r"gFont\(\s*[\"']([^\"']+)[\"']")


def problems_of(where, text, fonts):
    """What in one skin text would need a name only some skin defines."""
    try:
        root = ET.fromstring(text.strip())
    except ET.ParseError as e:
        return [f"{where}: does not parse: {e}"]
    out = []
    for el in root.iter():
        for attr, value in el.attrib.items():
            if attr.lower().endswith("color") and not COLOUR_VALUE.match(value.strip()):
                out.append(f"{where}: <{el.tag}> {attr}={value!r} is a named colour")
            elif attr == "font" or attr.endswith("Font"):
                name = value.split(";")[0].strip()
                if name not in fonts:
                    out.append(f"{where}: <{el.tag}> {attr}={value!r}: font {name!r} is not ours")
            elif attr in PICTURE_ATTRIBUTES:
                out.extend(picture_problems(where, el.tag, attr, value))
                if attr == "pixmap":
                    out.extend(area_problems(where, el, value))
        if el.tag == "convert" and el.text:
            for name in TEMPLATE_FONT.findall(el.text):
                if name not in fonts:
                    out.append(f"{where}: list template font {name!r} is not ours")
    return out


def picture_problems(where, tag, attr, value):
    path = value.split(":")[0] if attr in ("pointer", "seek_pointer") else value
    if not path.startswith(BOX_PY) or not path[len(BOX_PY):].startswith(OWN_FOLDERS):
        return [f"{where}: <{tag}> {attr}={value!r} is not a picture of our plugin folders"]
    if not os.path.isfile(os.path.join(IMAGE_PY, path[len(BOX_PY):])):
        return [f"{where}: <{tag}> {attr}={value!r} is missing from the image tree"]
    return []


def area_problems(where, el, value):
    """A picture drawn at its own size that leaves part of its area empty."""
    scaled = el.get("scale", "").strip().lower() in SCALING
    path = os.path.join(IMAGE_PY, value[len(BOX_PY):]) if value.startswith(BOX_PY) else ""
    if scaled or not os.path.isfile(path):
        return []
    try:
        area = tuple(int(v) for v in el.get("size", "").split(","))
    except ValueError:
        return []                            # a size the layout works out ("e-10"): not checked
    with Image.open(path) as im:
        size = im.size
    if len(area) == 2 and (size[0] < area[0] or size[1] < area[1]):
        return [f"{where}: <{el.tag}> pixmap={value!r} of {size[0]}x{size[1]} is drawn unscaled "
                f"in an area of {area[0]}x{area[1]}"]
    return []


def our_modules():
    """Dotted names of the plug-in modules in the image tree (the .so files)."""
    out = []
    for folder, _dirs, files in os.walk(IMAGE_PY):
        for name in files:
            if name.endswith(".so"):
                rel = os.path.relpath(os.path.join(folder, name), IMAGE_PY)
                out.append(rel.split(".")[0].replace(os.sep, "."))
    return sorted(out)


def inline_skins(module):
    """(where, text) of every class skin the module defines."""
    out = []
    for name, value in sorted(vars(module).items()):
        if not isinstance(value, type) or value.__module__ != module.__name__:
            continue
        skin = value.__dict__.get("skin")
        texts = [skin] if isinstance(skin, str) else [s for s in (skin or ()) if isinstance(s, str)]
        out.extend((f"{module.__name__}.{name}", t) for t in texts if t.strip())
    return out


def shipped_files():
    data = os.path.join(REPO, "data")
    for folder, _dirs, files in os.walk(data):
        for name in sorted(files):
            if name.endswith(".xml"):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    yield os.path.relpath(path, REPO), f.read()


def _check_every_skin():
    import hostsim
    from enigma import _player
    h = hostsim.start()
    modules = [importlib.import_module(m) for m in our_modules()]
    h.take_errors()
    h.take_warnings()
    fonts = HOST_FONTS | set(_player.FONTS)
    skins = [s for m in modules for s in inline_skins(m)] + list(shipped_files())
    assert len(skins) > 20, skins
    problems = [p for where, text in skins for p in problems_of(where, text, fonts)]
    assert problems == [], "\n".join(problems)


def test_every_skin_we_ship_names_no_colour_font_or_picture_of_another_skin():
    run_fresh(_check_every_skin)


def test_the_check_sees_each_kind_of_borrowing():
    skin = ('<screen name="S" backgroundColor="grey"><widget name="a" font="Console;20" '
            'foregroundColor="#00ffffff" pixmap="skin_default/buttons/red.png"/>'
            '<ePixmap pixmap="/usr/lib/enigma2/python/Plugins/Extensions/Other/x.png"/>'
            '<widget source="l" render="Listbox"><convert type="TemplatedMultiContent">'
            '{"fonts": [gFont("KIVRegular", 20)]}</convert></widget></screen>')
    found = problems_of("S", skin, HOST_FONTS)
    assert len(found) == 5, found
    bar = BOX_PY + "Tools/KIVplayer/skin/corvel/images/seekbar_bar.png"
    drawn = '<screen><ePixmap position="0,0" size="1916,10" pixmap="%s"%s/></screen>'
    (unscaled,) = problems_of("S", drawn % (bar, ""), HOST_FONTS)
    assert "of 8x8 is drawn unscaled in an area of 1916x10" in unscaled
    assert problems_of("S", drawn % (bar, ' scale="1"'), HOST_FONTS) == []
    assert problems_of("S", drawn.replace("1916,10", "8,8") % (bar, ""), HOST_FONTS) == []
    assert problems_of("S", '<screen backgroundColor="#20000000"><widget font="Regular; 22"/></screen>',
                       HOST_FONTS) == []
