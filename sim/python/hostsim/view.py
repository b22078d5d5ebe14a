"""What a viewer of the screen sees, read from the stand-in: the screens that are shown, in the
order the host draws them, and each one's widgets with their geometry, texts, pictures and list
rows. The simulator's text frame and the pictures of the screens (hostsim.snapshot) both draw
from here; hidden widgets and hidden screens are left out."""
import os

from hostsim import core
from hostsim import rendering
from hostsim.rendering import drawn, printable

Z_DEFAULT = 0


class Item:
    """One thing drawn in a window: a widget of the screen (`comp` set), a renderer of a
    source (`source` set) or a decoration of the skin (`elem` only). Geometry is relative to the
    window, as the skin gives it and as the screen may have moved or resized it since."""

    __slots__ = ("name", "kind", "comp", "inst", "source", "elem", "x", "y", "w", "h", "z",
                 "order")

    def __init__(self, name, kind, comp=None, inst=None, source=None, elem=None, rect=None,
                 z=Z_DEFAULT, order=0):
        self.name, self.kind, self.comp, self.inst = name, kind, comp, inst
        self.source, self.elem = source, elem
        self.x, self.y, self.w, self.h = rect or (0, 0, 0, 0)
        self.z, self.order = z, order

    def attr(self, name, default=None):
        """A skin attribute: what the screen set on the instance at run time, else the skin's."""
        if self.inst is not None and name in self.inst.attrs:
            return self.inst.attrs[name]
        if self.elem is not None and self.elem.get(name) is not None:
            return self.elem.get(name)
        return default

    def __repr__(self):
        return "<%s %s %d,%d %dx%d>" % (self.kind, self.name, self.x, self.y, self.w, self.h)


# ---------------------------------------------------------------- screens

def shown(screen):
    """True while the screen's window is on the desktop."""
    inst = screen.__dict__.get("instance")
    return inst is not None and inst.isVisible() and bool(screen.__dict__.get("shown", True))


def screens(host):
    """[(screen, kind)] in drawing order: the shown screens of the stack, bottom first, then the
    shown hosted dialogs; kind is "top", "screen" or "dialog"."""
    top = host.top()
    out = [(s, "top" if s is top else "screen") for s in host.stack() if shown(s)]
    out += [(d, "dialog") for d in host.dialogs() if shown(d)]
    return out


def hidden_top(host):
    """The top screen when its window is hidden (the player playing with its bar away), else None;
    the bare infobar does not count."""
    top = host.top()
    if top is None or top is host.session.infobar or shown(top):
        return None
    return top


def _clock(pts):
    seconds = max(0, int(pts)) // 90000
    return "%d:%02d" % (seconds // 60, seconds % 60)


def playing(host):
    """What the video plane shows of a film or stream that plays: "name, 0:15 of 3:00" (",
    paused"); "" for none, and for the live channel the stand-in tunes at its start."""
    current = host.service.current()
    path = current.ref.getPath() if current is not None else ""
    if not path:
        return ""
    text = os.path.basename(path.rstrip("/")) or path
    position, length = current.position(), current._length()
    if position is not None:
        text += ", " + _clock(position) + (" of " + _clock(length) if length else "")
        if current._paused:
            text += ", paused"
    return printable(text)


def title_of(screen):
    try:
        title = screen.getTitle() if "Title" in screen else ""
    except Exception:
        title = ""
    return "" if title is None else str(title)


def window(screen):
    """(x, y, width, height) of the screen's window on the desktop."""
    inst = screen.instance
    p, s = inst.position(), inst.size()
    return p.x(), p.y(), s.width(), s.height()


def skin_element(screen):
    import skin
    try:
        return skin.find_skin(screen)[0]
    except Exception:
        return None


# ---------------------------------------------------------------- widgets

def _z(elem, inst=None):
    if inst is not None and getattr(inst, "_z", 0):
        return inst._z
    try:
        return int(elem.get("zPosition") or 0) if elem is not None else 0
    except ValueError:
        return 0


def _geometry(inst):
    p, s = inst.position(), inst.size()
    return p.x(), p.y(), s.width(), s.height()


def _skin_rect(elem, window_size):
    import skin
    size = skin._size(elem.get("size"), window_size)
    pos = skin._pos(elem.get("position"), window_size, size)
    return pos[0], pos[1], size[0], size[1]


def visible(comp, inst):
    """A widget shows when its instance and the component say so."""
    if inst is None or not inst.isVisible():
        return False
    return comp is None or getattr(comp, "__dict__", {}).get("_hs_visible", True)


def items(screen, decorations=False):
    """The screen's visible widgets, in the order the host draws them (z position, then skin
    order); with `decorations`, also the skin's own <eLabel> and <ePixmap> elements."""
    from Components.GUIComponent import GUIComponent
    elem = skin_element(screen)
    out = []
    order = 0
    seen = set()
    renderers = list(screen.__dict__.get("_hs_renderers", ()))
    win_size = window(screen)[2:]
    children = list(elem) if elem is not None else []
    for child in children:
        order += 1
        if child.tag == "widget" and child.get("name") is not None:
            name = child.get("name")
            comp = dict.get(screen, name)
            seen.add(name)
            inst = getattr(comp, "instance", None) if isinstance(comp, GUIComponent) else None
            if inst is None or not visible(comp, inst):
                continue
            out.append(Item(name, _kind(inst), comp=comp, inst=inst, elem=child,
                            rect=_geometry(inst), z=_z(child, inst), order=order))
        elif child.tag == "widget" and child.get("source") is not None:
            found = None
            for i, (source, render, inst) in enumerate(renderers):
                if source == child.get("source"):
                    found = renderers.pop(i)
                    break
            if found is None or not found[2].isVisible():
                continue
            source, render, inst = found
            src = None if source.startswith("global.") else dict.get(screen, source)
            kind = "listbox" if render == "Listbox" else "label"
            if hasattr(src, "getBoolean") and not hasattr(src, "getText"):
                # a truth-value source shows or hides the skin's picture (ConditionalShowHide)
                if not src.getBoolean():
                    continue
                kind = "ePixmap" if render == "Pixmap" else kind
            out.append(Item(source, kind, inst=inst, source=src, elem=child, rect=_geometry(inst),
                            z=_z(child, inst), order=order))
        elif decorations and child.tag in ("eLabel", "ePixmap"):
            out.append(Item(child.get("name") or child.tag, child.tag, elem=child,
                            rect=_skin_rect(child, win_size), z=_z(child), order=order))
    out.sort(key=lambda it: (it.z, it.order))
    return out


def _kind(inst):
    import enigma
    if isinstance(inst, enigma.eListbox):
        return "listbox"
    if isinstance(inst, enigma.ePixmap):
        return "pixmap"
    if isinstance(inst, enigma.eSlider):
        return "slider"
    if isinstance(inst, enigma.eLabel):
        return "label"
    return "widget"


# ---------------------------------------------------------------- texts

def label_text(item):
    """What a label shows, as the receiver draws it: the instance's text, the component's, or the
    source's."""
    if item.kind == "eLabel":
        return drawn(item.elem.get("text") or "")
    if item.source is not None and hasattr(item.source, "getText"):
        return drawn(item.source.getText())
    comp = item.comp
    if comp is not None and hasattr(comp, "offset") and hasattr(comp, "getText"):
        return drawn(comp.getText())                 # a scrolling label: the whole text
    inst = item.inst
    if inst is not None and hasattr(inst, "getText"):
        return drawn(inst.getText())
    if comp is not None and hasattr(comp, "getText"):
        return drawn(comp.getText())
    return ""


def font_of(item):
    """(face, size) of the skin's font for the item: "Regular;30" gives ("Regular", 30)."""
    text = item.elem.get("font") if item.elem is not None else None
    size = getattr(item.inst, "_font_size", None)
    face = "Regular"
    if text:
        parts = text.split(";")
        face = parts[0].strip() or face
        if size is None and len(parts) > 1:
            try:
                size = int(parts[1])
            except ValueError:
                pass
    return face, int(size or 20)


def picture_path(item):
    """File of the picture a pixmap widget (or a skin <ePixmap>) shows, or None."""
    if item.kind == "ePixmap":
        import skin
        pix = item.elem.get("pixmap")
        if hasattr(skin, "_plugin_picture"):
            pix = skin._plugin_picture(pix)
        elif pix and pix.startswith("/usr/lib/enigma2/python/Plugins/"):
            from Tools.Directories import SCOPE_PLUGINS, resolveFilename
            pix = resolveFilename(SCOPE_PLUGINS, pix[len("/usr/lib/enigma2/python/Plugins/"):])
        return pix if pix and os.path.isabs(pix) and os.path.exists(pix) else None
    pix = getattr(item.inst, "pixmap", None)
    return getattr(pix, "path", None)


def picture(item):
    """What a pixmap widget shows: its pixmap (a skin <ePixmap>: the file's path), or None."""
    if item.kind == "ePixmap":
        return picture_path(item)
    pix = getattr(item.inst, "pixmap", None)
    return pix if getattr(pix, "path", None) else None


# ---------------------------------------------------------------- lists

def list_content(item):
    """The native list content a list item shows, or None."""
    import enigma
    for holder in (item.comp, item.source):
        if holder is None:
            continue
        for name in ("l", "_hs_content"):
            content = getattr(holder, name, None)
            if isinstance(content, enigma._Content):
                return content
    content = getattr(item.inst, "_content", None)
    return content if isinstance(content, enigma._Content) else None


def list_state(item):
    """(row count, selected index, selection shown) of a list item."""
    content = list_content(item)
    if content is None:
        return 0, -1, False
    rows = content._list or []
    count = len(rows)
    sel = content.getCurrentSelectionIndex() if count else -1
    enabled = getattr(item.inst, "_selection_enabled", True)
    return count, sel, bool(enabled)


def row_text(row, selected=False):
    """A list row as text: a text row without its line end, the first text of a (text, value)
    row, a configuration row as "name: value" (the edited digit in [ ]), the text cells of a
    multi-content row, the title of a (picture, title, ...) row."""
    if isinstance(row, (tuple, list)):
        cells = [c[7] for c in row if isinstance(c, tuple) and len(c) > 7 and c[0] == 0
                 and isinstance(c[7], str)]
        if cells:
            return _cells(cells)
        if len(row) > 1 and hasattr(row[1], "getText"):
            return drawn("%s: %s" % (row[0], _element_text(row[1], selected)))
        if len(row) > 1 and hasattr(row[0], "path") and isinstance(row[1], str):
            return drawn(row[1])                        # a picture row: its title
        if row and isinstance(row[0], (int, tuple)) and any(isinstance(x, str) and x for x in row[1:]):
            # a row that keeps a number or tuple in item 0 and shows the texts after it (the
            # track menu's stream rows)
            return _cells(x for x in row[1:] if isinstance(x, str) and x)
        return drawn(row[0]) if row else ""
    return drawn(row).rstrip("\n")


def _cells(texts):
    """Texts the host draws one by one, side by side: a colour of one ends with it."""
    return "  ".join(rendering.ended(drawn(text)) for text in texts)


def rows(item, start=0, stop=None):
    """Texts of the rows start..stop of a list item."""
    content = list_content(item)
    if content is None:
        return []
    lst = content._list or []
    sel = content.getCurrentSelectionIndex() if lst else -1
    stop = len(lst) if stop is None else min(stop, len(lst))
    return [row_text(lst[i], i == sel) for i in range(max(0, start), stop)]


def _element_text(element, selected):
    try:
        text = element.getText()
    except Exception as e:           # a value that cannot show itself: the viewer sees why
        return "<%s>" % type(e).__name__
    text = "" if text is None else str(text)
    multi = element.getMulti(selected) if selected and hasattr(element, "getMulti") else None
    if multi and multi[0] == "mtext" and multi[2]:
        p = multi[2][0]
        if 0 <= p < len(text):
            text = text[:p] + "[" + text[p] + "]" + text[p + 1:]
    return text


def row_height(item):
    content = list_content(item)
    if item.inst is not None and getattr(item.inst, "_item_height", None):
        return item.inst._item_height
    if content is not None:
        return content._row_height()
    return 30


def first_shown_row(item, count, sel):
    """The first row a list of the item's height shows: the host's list scrolls by pages."""
    per_page = max(1, item.h // max(1, row_height(item)))
    if sel < 0:
        return 0, per_page
    return (sel // per_page) * per_page, per_page


# ---------------------------------------------------------------- keys

def bound_keys(remote_keys, flags="m"):
    """{remote key: handler name} for the keys that a bound map (or a native list) takes now,
    read from the bindings in the order the host tries them; the key's events in `flags` are
    tried in that order ("mb": its make, else its break). A handler that turns a key down at run
    time (returns 0) cannot be seen here."""
    from hostsim import keys
    out = {}
    ordered = keys._ordered()
    for key in remote_keys:
        for flag in flags:
            for b in ordered:
                acts = [a for a in keys.actions_in(b.context, key, flag) if _takes(b.target, a)]
                if acts:
                    out[key] = _handler_name(b.target, acts[0])
                    break
            if key in out:
                break
    return out


def _takes(target, action):
    acts = getattr(target, "actions", None)
    if acts is None:                     # a native list takes its own context's actions while it can
        takes = getattr(target, "_hs_takes_keys", None)
        return takes() if takes is not None else True
    try:
        return action in acts
    except Exception:
        return False


def _handler_name(target, action):
    acts = getattr(target, "actions", None)
    fn = None
    if acts is not None:
        try:
            fn = acts[action]
        except Exception:
            fn = None
    name = getattr(fn, "__name__", None)
    if not name or name.startswith("<") or name.startswith("_"):
        return action
    return name


def screen_of(target, host):
    """The screen (or hosted dialog) that holds a map or a native list, or None."""
    for scr in host.session._all_screens():
        for value in dict.values(scr):
            if value is target or getattr(value, "__dict__", {}).get("instance") is target:
                return scr
    return None

