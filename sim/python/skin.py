"""Stand-in skin engine: finds a screen's skin, gives the window and every widget its geometry,
and parses the few attributes that matter for layout and text measurement."""
import os
import xml.etree.ElementTree as ET

from hostsim import core


class SkinError(Exception):
    pass


# Screens of files given to loadSkin and the host's own screens, by name (skin.py `domScreens`;
# older images call it `dom_screens`).
domScreens = dom_screens = {}
# Colours named by loaded skins.
colorNames = {}

# The colours a skin may name without defining them: the six that the host's skin.py defines
# itself ("key_..."), and those of the common emergency skin (skin_default/skin.xml). Any other
# name ("grey", a skin's own "KIV..." colours) only the active skin can define; under another skin
# the host refuses the screen.
_BUILTIN_COLORS = {
    "key_back": 0x313131, "key_blue": 0x18188B, "key_green": 0x1F771F, "key_red": 0x9F1313,
    "key_text": 0xFFFFFF, "key_yellow": 0xA08500,
    "white": 0xFFFFFF, "black": 0x000000, "dark": 0x25062748, "menu": 0x25062748, "red": 0xF23D21,
    "green": 0x389416, "blue": 0x0064C7, "yellow": 0xBAB329, "transparent": 0xFFFFFFFF,
    "transpBlack": 0x80000000, "transpWhite": 0x80FFFFFF, "background": 0x25062748,
    "foreground": 0xFFFFFF, "secondBG": 0x18101214,
}


def parseColor(s):
    import enigma
    if s.startswith("#"):
        try:
            return enigma.gRGB(int(s[1:], 16))
        except ValueError:
            raise SkinError(f"color {s!r} must be #aarrggbb") from None
    if s in colorNames:
        return colorNames[s]
    if s in _BUILTIN_COLORS:
        return enigma.gRGB(_BUILTIN_COLORS[s])
    raise SkinError(f"Color {s!r} must be #aarrggbb or valid named color")


def loadSkin(name, scope=None):
    path = name
    if not os.path.isabs(path):
        from Tools.Directories import resolveFilename, SCOPE_SKIN
        path = resolveFilename(scope if scope is not None else SCOPE_SKIN, name)
    core.record("skin.load", path=path, alias=None)
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        core.warn(f"skin file {path} not loaded: {e}")
        return
    for c in root.iter("color"):
        if c.get("name") and c.get("value"):
            try:
                colorNames[c.get("name")] = parseColor(c.get("value"))
            except SkinError:
                pass
    for s in root.iter("screen"):
        if s.get("name"):
            dom_screens[s.get("name")] = s


def _screens_of(text):
    """The <screen> elements of a skin file's text (the file itself may be one screen)."""
    try:
        root = ET.fromstring(text.strip())
    except ET.ParseError as e:
        raise SkinError(f"skin does not parse: {e}") from None
    if root.tag == "screen":
        return [root]
    return list(root.iter("screen"))


def names_of(screen):
    n = getattr(screen, "skinName", None) or type(screen).__name__
    return [n] if isinstance(n, str) else list(n)


def find_skin(screen):
    """(element, matched name) for a screen; SkinError when no skin fits.

    As the host's readSkin: a name registered by a loaded skin file first, else the screen's own
    `skin` text, whose root element is the screen whatever its tag. A <skin> root holding
    <screen> elements is such a screen without widgets: nothing in it gets a position."""
    names = names_of(screen)
    for n in names:
        if n in dom_screens:
            return dom_screens[n], n
    text = screen.__dict__.get("skin")
    if text is None:
        text = getattr(type(screen), "skin", None)
    if text:
        try:
            root = ET.fromstring(text.strip())
        except ET.ParseError as e:
            raise SkinError(f"skin does not parse: {e}") from None
        if root.tag != "screen":
            core.warn(f"skin of screen {type(screen).__name__} has the root <{root.tag}>, which the "
                      "host takes as the screen itself")
        return root, root.get("name") or names[0]
    raise SkinError(f"screen {names} not found")


# ---------------------------------------------------------------- geometry

def _coord(text, parent_extent, own_extent):
    text = text.strip()
    if text == "center":
        return (parent_extent - own_extent) // 2
    if text.startswith("e"):
        return parent_extent + int(text[1:] or 0)
    if text.startswith("c"):
        return parent_extent // 2 + int(text[1:] or 0)
    return int(text)


def _size(text, parent):
    if text is None:
        return parent
    w, h = text.split(",")
    return (_coord(w, parent[0], 0), _coord(h, parent[1], 0))


def _pos(text, parent, own):
    if text is None:
        return (0, 0)
    parts = text.split(",")
    if len(parts) == 1:
        parts = parts * 2
    return (_coord(parts[0], parent[0], own[0]), _coord(parts[1], parent[1], own[1]))


def _font_size(text):
    if not text:
        return 20
    try:
        return int(text.split(";")[1])
    except (IndexError, ValueError):
        return 20


def _truthy(text):
    return text is not None and text.strip().lower() in ("1", "on", "yes", "true")


def apply(screen):
    """Lays the screen out; returns (matched skin name, onLayoutFinish applet codes)."""
    import enigma
    from Components.GUIComponent import GUIComponent

    elem, matched = find_skin(screen)
    desk = enigma.getDesktop(0).size()
    desktop = (desk.width(), desk.height())
    win_size = _size(elem.get("size"), desktop)
    win = enigma.eWindow()
    win._size = win_size
    win._pos = _pos(elem.get("position"), desktop, win_size)
    title = elem.get("title")
    _check_names(elem, matched)
    screen.instance = win
    label = type(screen).__name__
    named = set()
    renderers = []
    for w in elem.findall("widget"):
        size = _size(w.get("size"), win_size)
        pos = _pos(w.get("position"), win_size, size)
        name = w.get("name")
        if name is not None:
            named.add(name)
            comp = dict.get(screen, name)
            if comp is None:
                raise SkinError(f"component with name '{name}' was not found in skin of "
                                f"screen '{matched}'!")
            if not isinstance(comp, GUIComponent):
                continue
            cls = getattr(comp, "GUI_WIDGET", None) or enigma.eWidget
            inst = cls(win)
            inst._size, inst._pos = size, pos
            _apply_attributes(inst, w)
            comp._hs_attach(inst)
            _apply_late_attributes(inst, w)
            continue
        source = w.get("source")
        if source is None:
            continue
        if source.startswith("global.") or source == "session.CurrentService":
            src = None
        else:
            src = dict.get(screen, source)
            if src is None:
                raise SkinError(f"source '{source}' was not found in screen '{matched}'!")
        render = w.get("render") or ""
        inst = (enigma.eListbox if render == "Listbox" else enigma.eLabel)(win)
        inst._size, inst._pos = size, pos
        _apply_attributes(inst, w)
        renderers.append((source, render, inst))
        if src is not None and hasattr(src, "_hs_render"):
            src._hs_render(render, inst)
    screen.__dict__["_hs_renderers"] = renderers
    for e in elem.findall("ePixmap"):
        _skin_picture(e.get("pixmap"))
    # through the screen's own keys(), as the host's readSkin asks: an attribute of that name
    # hides the method and fails the open there
    for name in screen.keys():
        comp = dict.get(screen, name)
        if isinstance(comp, GUIComponent) and name not in named:
            core.warn(f"component {name} not found in skin of screen {label}")
    applets = [a.text or "" for a in elem.findall("applet") if a.get("type") == "onLayoutFinish"]
    return matched, title, applets


def _check_names(elem, matched):
    """A colour the skin names but no loaded skin defines: the host logs a skin error and leaves
    the attribute out (skin.py, AttributeParser.applyOne). Recorded as an error of kind "skin".
    (Fonts are not checked here: a font a module registers with addFont exists only once that
    module has loaded; tests/py/test_skins.py checks the fonts of every skin we ship.)"""
    for el in elem.iter():
        for attr, value in el.attrib.items():
            if attr.lower().endswith("color"):
                try:
                    parseColor(value.strip())
                except SkinError as e:
                    core.error(f"[Skin] Error: {e} (screen {matched!r})", kind="skin")


def run_applet(screen, code):
    """Runs an onLayoutFinish applet with `self` bound to the screen and the names of enigma."""
    import enigma
    env = {k: v for k, v in vars(enigma).items() if not k.startswith("__")}
    env["self"] = screen
    exec(compile(code.strip(), f"<applet of {type(screen).__name__}>", "exec"), env)


def _apply_attributes(inst, w):
    import enigma
    font = w.get("font")
    if isinstance(inst, enigma.eLabel):
        inst._font_size = _font_size(font)
        if _truthy(w.get("noWrap")) or _truthy(w.get("nowrap")):
            inst._nowrap = True
    if isinstance(inst, enigma.eListbox) and w.get("itemHeight"):
        try:
            inst._item_height = int(w.get("itemHeight"))
        except ValueError:
            pass
    for a in ("foregroundColor", "backgroundColor", "halign", "valign", "transparent"):
        if w.get(a) is not None:
            inst.attrs[a] = w.get(a)
    if w.get("zPosition"):
        try:
            inst._z = int(w.get("zPosition"))
        except ValueError:
            pass


def _plugin_picture(pix):
    box_plugins = "/usr/lib/enigma2/python/Plugins/"
    box_python = "/usr/lib/enigma2/python/"
    if pix and pix.startswith(box_plugins):
        # plugin pictures live where the imported plugin code is, as with SCOPE_PLUGINS
        from Tools.Directories import SCOPE_PLUGINS, resolveFilename
        pix = resolveFilename(SCOPE_PLUGINS, pix[len(box_plugins):])
    elif pix and pix.startswith(box_python):
        # other package data (Tools/KIVplayer/...) lies in the image tree beside this module
        pix = os.path.join(os.path.dirname(os.path.abspath(__file__)), pix[len(box_python):])
    return pix


def _skin_picture(pix):
    """The picture of a skin's own <ePixmap>. A missing file is logged and passed over, as the
    host's skin engine does (skins often name pictures of plugins that are not installed)."""
    import enigma
    pix = _plugin_picture(pix)
    if not pix or not os.path.isabs(pix):
        return None
    p = enigma.loadPNG(pix)
    if p is None:
        print(f"[Skin] Error: pixmap file {pix} not found!")
    return p


def _apply_late_attributes(inst, w):
    import enigma
    pix = _plugin_picture(w.get("pixmap"))
    if pix and isinstance(inst, enigma.ePixmap) and os.path.isabs(pix):
        p = enigma.loadPNG(pix)
        if p is not None:
            inst.pixmap = p
