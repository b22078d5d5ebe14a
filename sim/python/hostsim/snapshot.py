"""Pictures of the open screens, drawn with the real image library as the receiver draws them:
each shown window at its place on the desktop with its background, the skin's own labels and
pictures, and the widgets at the positions and sizes they have now (as the skin gave them or as
the screen moved them), texts in the skin's fonts and colours, pictures, list rows with the
selection bar of a list whose selection is on. Hidden screens and hidden widgets are left out.
While a service plays, the video plane behind the windows is a plain panel that names it.

    image = snapshot.draw(host)              # a PIL image of the desktop
    snapshot.save(host, "screen.png")
    snapshot.findings(host)                  # widgets cut by their window, texts their widget cuts
    snapshot.text_findings(item, fixed)      # the same for one item's texts (view.items)
    snapshot.line_boxes(item), snapshot.drawn_box(item)      # where a label's text lies

Colours are the skin's "#AARRGGBB" (AA 00 opaque, FF transparent), "#RRGGBB" or a named colour.
A font a module registered with the host (`addFont`) is drawn from its file; the host skin's font
faces map to fonts of this machine: "Regular" (and any other face) to Roboto, bold faces to Roboto
Bold, "Console"/"Fixed" to DejaVu Sans Mono; DejaVu Sans stands in where Roboto is missing. Texts
are laid out as the host lays them out: lines a font's height apart, a text centred only when it
fits its widget, and a scrolling label showing the whole lines of its page."""
import io
import os

from PIL import Image, ImageDraw, ImageFont

from hostsim import rendering, view

DESKTOP = (0, 0, 0, 255)
# The video plane while a service plays: a plain panel with what plays, under every window.
VIDEO = (44, 58, 72, 255)
VIDEO_TEXT = (170, 180, 190, 255)
WINDOW_BACKGROUND = "#00181c24"      # the window style's background of a screen that sets none
FOREGROUND = "#00ffffff"
SELECTED_BACKGROUND = "#00325080"
TITLE_HEIGHT = 40

_FACES = {
    "regular": ["roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", "dejavu/DejaVuSans.ttf"],
    "bold": ["roboto/unhinted/RobotoTTF/Roboto-Bold.ttf", "dejavu/DejaVuSans-Bold.ttf"],
    "console": ["dejavu/DejaVuSansMono.ttf"],
}
FONT_FOLDERS = ["/usr/share/fonts/truetype"]
_FONT_CACHE = {}


def font_file(face):
    registered = _registered_font(face)
    if registered is not None:
        return registered
    key = face.lower()
    kind = ("console" if key in ("console", "fixed", "mono") or "mono" in key
            else "bold" if "bold" in key or key in ("semibold", "title") else "regular")
    for folder in FONT_FOLDERS:
        for rel in _FACES[kind] + _FACES["regular"]:
            path = os.path.join(folder, rel)
            if os.path.exists(path):
                return path
    return None


def _registered_font(face):
    """The file a module registered for the face with the host's addFont, or None."""
    try:
        from enigma import _player
    except ImportError:
        return None
    path = _player.FONTS.get(face)
    return path if path and os.path.exists(path) else None


def font(face, size):
    path = font_file(face)
    key = (path, int(size))
    if key not in _FONT_CACHE:
        _FONT_CACHE[key] = (ImageFont.truetype(path, max(1, int(size))) if path
                            else ImageFont.load_default())
    return _FONT_CACHE[key]


# ---------------------------------------------------------------- colours

def colour(value, default=None):
    """RGBA of a skin colour (a gRGB, "#AARRGGBB", "#RRGGBB" or a name), or `default`."""
    if value is None:
        return colour(default) if default is not None else None
    argb = getattr(value, "argb", None)
    if argb is None:
        text = str(value).strip()
        if text.startswith("#"):
            try:
                argb = int(text[1:], 16)
            except ValueError:
                return colour(default) if default is not None else None
        else:
            import skin
            named = skin.colorNames.get(text)
            if named is None and text in getattr(skin, "_BUILTIN_COLORS", {}):
                named = skin._BUILTIN_COLORS[text]
            if named is None:
                return colour(default) if default is not None else None
            argb = getattr(named, "argb", named)
    alpha = 255 - ((argb >> 24) & 0xFF)
    return ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, alpha)


def _truthy(value):
    if value is None:
        return False
    if isinstance(value, (bool, int)):
        return bool(value)
    return str(value).strip().lower() in ("1", "on", "yes", "true", "blend", "scale", "aspect")


# ---------------------------------------------------------------- text

def text_width(f, text):
    """Pixel width of a drawn text (its colour characters take no room)."""
    text = rendering.plain(text)
    if not text:
        return 0
    return int(round(f.getlength(text)))


def line_height(f):
    """The distance of two lines: the font's own line height, as the host's text renderer steps."""
    height = getattr(getattr(f, "font", None), "height", None)
    if isinstance(height, int) and height > 0:
        return height
    ascent, descent = f.getmetrics()
    return ascent + descent


def wrap(f, text, width, wrapping=True):
    """The text's display lines: split at line ends and, for a wrapping label, at the last blank
    that keeps a line within `width` (a word wider than the line is broken where it must be)."""
    out = []
    for line in text.split("\n"):
        if not wrapping or width <= 0 or text_width(f, line) <= width:
            out.append(line)
            continue
        current = ""
        for word in line.split(" "):
            trial = word if not current else current + " " + word
            if text_width(f, trial) <= width:
                current = trial
                continue
            if current:
                out.append(current)
            current = word
            while text_width(f, current) > width and len(current) > 1:
                cut = len(current)
                while cut > 1 and text_width(f, current[:cut]) > width:
                    cut -= 1
                out.append(current[:cut])
                current = current[cut:]
        out.append(current)
    return out


def _align(value, names):
    """Alignment of a skin text ("left", "center", ...) or an instance constant (0, 1, 2)."""
    if value is None:
        return names[0]
    if isinstance(value, int):
        return {0: names[0], 1: "center", 2: names[2], 3: names[0]}.get(value, names[0])
    text = str(value).strip().lower()
    return {"centre": "center", "block": names[0]}.get(text, text)


def _line_boxes(lines, f, rect, halign="left", valign="top", pad=0):
    """(left, top, width, height) of each display line of a text laid out in `rect`."""
    x, y, w, h = rect
    lh = line_height(f)
    total = lh * len(lines)
    # centred only when it fits: the host pushes no text out at the top
    top = y if valign == "top" else (y + h - total if valign == "bottom" else y + max(0, (h - total) // 2))
    out = []
    for i, line in enumerate(lines):
        lw = text_width(f, line)
        left = x + pad if halign == "left" else (x + w - lw - pad if halign == "right"
                                                 else x + (w - lw) // 2)
        out.append((left, top + i * lh, lw, lh))
    return out


def _draw_text(layer, lines, f, fg, rect, halign="left", valign="top", pad=0):
    """The display lines of one text; a colour code's colour holds to the end of the text."""
    d = ImageDraw.Draw(layer)
    current = None
    for line, (left, top, _, _) in zip(lines, _line_boxes(lines, f, rect, halign, valign, pad)):
        for piece, argb in rendering.runs(line, current):
            current = argb
            if piece:
                d.text((left, top), piece, font=f, fill=fg if argb is None else _code_colour(argb))
                left += f.getlength(piece)


def _code_colour(argb):
    """RGBA of a label colour code: its alpha as the skin's (00 opaque, FF transparent)."""
    return ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, 255 - ((argb >> 24) & 0xFF))


# ---------------------------------------------------------------- pictures

def _picture(path):
    try:
        with Image.open(path) as im:
            return im.convert("RGBA")
    except (OSError, ValueError):
        return None


def _pixmap_picture(source):
    """The picture a pixmap holds: a file's (a path, or a pixmap of its own size), or a decoded
    pixmap at the decoder's size with the file's picture at its place on the background."""
    if isinstance(source, str):
        return _picture(source)
    data = getattr(source, "data", None)
    pic = _picture(io.BytesIO(data) if data is not None else getattr(source, "path", None))
    if pic is None:
        return None
    size = tuple(source.size)
    x, y, w, h = getattr(source, "placed", (0, 0) + size)
    if size == pic.size and (x, y, w, h) == (0, 0) + size:
        return pic
    canvas = Image.new("RGBA", size, colour(getattr(source, "background", None), "#ff000000"))
    if w > 0 and h > 0:
        _composite(canvas, pic.resize((w, h)), x, y)
    return canvas


def _place_picture(layer, source, rect, alphatest, scale):
    """A pixmap in its widget as the receiver draws it: from the widget's top-left corner at its
    own size, cut at the widget's edges; stretched to the widget only when the widget scales."""
    pic = _pixmap_picture(source)
    if pic is None:
        return
    x, y, w, h = rect
    if w <= 0 or h <= 0:
        return
    if scale:
        pic = pic.resize((w, h))
    elif pic.width > w or pic.height > h:
        pic = pic.crop((0, 0, min(w, pic.width), min(h, pic.height)))
    if not alphatest:
        pic.putalpha(255)
    elif str(alphatest).strip().lower() == "on":
        pic.putalpha(pic.getchannel("A").point(lambda a: 255 if a > 127 else 0))
    _composite(layer, pic, x, y)


def _composite(dst, src, x, y):
    """Alpha-composites `src` onto `dst` at (x, y), clipped to `dst`."""
    left, top = max(0, -x), max(0, -y)
    right, bottom = min(src.width, dst.width - x), min(src.height, dst.height - y)
    if right <= left or bottom <= top:
        return
    part = src.crop((left, top, right, bottom)) if (left, top, right, bottom) != (0, 0, src.width, src.height) else src
    dst.alpha_composite(part, (x + left, y + top))


def _fill(layer, rect, rgba):
    if rgba is None or rgba[3] == 0:
        return
    x, y, w, h = rect
    if w <= 0 or h <= 0:
        return
    _composite(layer, Image.new("RGBA", (w, h), rgba), x, y)


# ---------------------------------------------------------------- widgets

def _background(item):
    if _truthy(item.attr("transparent")):
        return None
    return colour(item.attr("backgroundColor"))


def _nowrap(item):
    return (getattr(item.inst, "_nowrap", False) or _truthy(item.attr("noWrap"))
            or _truthy(item.attr("nowrap")))


def _scrolls(item):
    """A label that pages through its text (the host's ScrollLabel)."""
    return item.comp is not None and isinstance(getattr(item.comp, "offset", None), int)


def text_lines(item):
    """(font, display lines) of a label as it shows them: its text wrapped at its width unless it
    keeps to one line; a scrolling label's lines from its first shown row, as many as its height
    holds whole (both host families trim such a label to whole lines)."""
    face, size = view.font_of(item)
    f = font(face, size)
    text = view.label_text(item)
    if not text:
        return f, []
    lines = rendering.carry(wrap(f, text, item.w, not _nowrap(item)))   # a page starts in the colour before it
    if _scrolls(item):
        lines = lines[max(0, item.comp.offset):][:max(0, item.h // line_height(f))]
    return f, lines


def _draw_label(layer, item):
    rect = (item.x, item.y, item.w, item.h)
    _fill(layer, rect, _background(item))
    f, lines = text_lines(item)
    if not lines:
        return
    fg = colour(item.attr("foregroundColor"), FOREGROUND)
    sub = Image.new("RGBA", (max(1, item.w), max(1, item.h)), (0, 0, 0, 0))
    _draw_text(sub, lines, f, fg, (0, 0, item.w, item.h),
               _align(item.attr("halign"), ("left", "center", "right")),
               _align(item.attr("valign"), ("top", "center", "bottom")))
    _composite(layer, sub, item.x, item.y)


def _draw_list(layer, item):
    rect = (item.x, item.y, item.w, item.h)
    _fill(layer, rect, _background(item))
    count, sel, enabled = view.list_state(item)
    if not count:
        return
    rh = max(1, view.row_height(item))
    top, per_page = view.first_shown_row(item, count, sel)
    face, size = view.font_of(item)
    content = view.list_content(item)
    fonts = getattr(content, "_fonts", {}) or {}
    if 0 in fonts and item.elem is not None and not item.elem.get("font"):
        size = getattr(fonts[0], "pointSize", size)
    f = font(face, size)
    fg = colour(item.attr("foregroundColor"), FOREGROUND)
    fg_sel = colour(item.attr("foregroundColorSelected"), item.attr("foregroundColor") or FOREGROUND)
    bg_sel = colour(item.attr("backgroundColorSelected"), SELECTED_BACKGROUND)
    sub = Image.new("RGBA", (max(1, item.w), max(1, item.h)), (0, 0, 0, 0))
    rows = content._list or []
    for i in range(top, min(count, top + per_page)):
        y = (i - top) * rh
        selected = enabled and i == sel
        if selected:
            _fill(sub, (0, y, item.w, rh), bg_sel)
        colour_now = fg_sel if selected else fg
        row = rows[i]
        if _draw_cells(sub, row, y, rh, fonts, f, colour_now):
            continue
        if isinstance(row, (tuple, list)) and len(row) > 1 and hasattr(row[1], "getText"):
            name = view.drawn(row[0])
            value = view.row_text(row, i == sel)[len(name) + 2:]
            _draw_text(sub, [name], f, colour_now, (0, y, item.w, rh), "left", "center", pad=10)
            _draw_text(sub, [value], f, colour_now, (0, y, item.w, rh), "right", "center", pad=10)
            continue
        _draw_text(sub, [view.row_text(row, i == sel)], f, colour_now, (0, y, item.w, rh),
                   "left", "center", pad=10)
    _composite(layer, sub, item.x, item.y)


def _draw_cells(sub, row, y, rh, fonts, default_font, fg):
    """Multi-content cells: texts and pictures at their places in the row. False for other rows."""
    if not isinstance(row, (tuple, list)):
        return False
    cells = [c for c in row if isinstance(c, tuple) and len(c) > 5 and isinstance(c[0], int)
             and all(isinstance(v, int) for v in c[1:5])]
    if not cells:
        return False
    for c in cells:
        kind, cx, cy, cw, ch = c[:5]
        if kind == 0 and len(c) > 7:
            gf = fonts.get(c[5]) if isinstance(c[5], int) else None
            f = font(getattr(gf, "family", "Regular"), gf.pointSize) if gf is not None else default_font
            flags = c[6] if isinstance(c[6], int) else 0
            halign = "right" if flags & 1 else ("center" if flags & 2 else "left")
            valign = "center" if flags & 8 else ("bottom" if flags & 16 else "top")
            cell_fg = colour(c[8], None) if len(c) > 8 and c[8] is not None else fg
            _draw_text(sub, [view.drawn(c[7])], f, cell_fg or fg, (cx, y + cy, cw, ch), halign, valign)
        elif kind in (2, 3, 4) and len(c) > 5 and getattr(c[5], "path", None):
            _place_picture(sub, c[5], (cx, y + cy, cw, ch), kind != 2, False)
    return True


def _draw_slider(layer, item):
    _fill(layer, (item.x, item.y, item.w, item.h), _background(item))
    lo, hi = item.attr("range", (0, 100))
    value = item.attr("value", lo)
    try:
        share = max(0.0, min(1.0, (value - lo) / float(hi - lo)))
    except (TypeError, ZeroDivisionError):
        share = 0.0
    _fill(layer, (item.x, item.y, int(item.w * share), item.h),
          colour(item.attr("foregroundColor"), FOREGROUND))


def _draw_item(layer, item):
    if item.kind in ("label", "eLabel"):
        _draw_label(layer, item)
    elif item.kind == "listbox":
        _draw_list(layer, item)
    elif item.kind in ("pixmap", "ePixmap"):
        source = view.picture(item)
        if item.kind == "ePixmap" or item.attr("backgroundColor") is not None:
            _fill(layer, (item.x, item.y, item.w, item.h), _background(item))
        if source is not None:
            _place_picture(layer, source, (item.x, item.y, item.w, item.h),
                           item.attr("alphatest"), _truthy(item.attr("scale")))
    elif item.kind == "slider":
        _draw_slider(layer, item)


# ---------------------------------------------------------------- screens and the desktop

def _flags(screen):
    elem = view.skin_element(screen)
    return (elem.get("flags") or "") if elem is not None else ""


def draw_screen(desktop, screen):
    elem = view.skin_element(screen)
    wx, wy, ww, wh = view.window(screen)
    if ww <= 0 or wh <= 0:
        return
    layer = Image.new("RGBA", (ww, wh), (0, 0, 0, 0))
    bg = elem.get("backgroundColor") if elem is not None else None
    items = view.items(screen, decorations=True)
    if items or bg is not None:            # an empty window (the infobar here) shows the picture behind
        _fill(layer, (0, 0, ww, wh), colour(bg, WINDOW_BACKGROUND))
    for item in items:
        _draw_item(layer, item)
    title = view.drawn(view.title_of(screen))
    own_title = elem is not None and any(w.get("source") == "Title" for w in elem.findall("widget"))
    if title and "wfNoBorder" not in _flags(screen) and not own_title:
        bar = Image.new("RGBA", (ww, TITLE_HEIGHT), colour("#00283040"))
        _draw_text(bar, [title], font("Regular", 26), colour(FOREGROUND), (0, 0, ww, TITLE_HEIGHT),
                   "left", "center", pad=12)
        _composite(desktop, bar, wx, wy - TITLE_HEIGHT)
    _composite(desktop, layer, wx, wy)


def draw(host):
    """The desktop with every shown screen, bottom first, hosted dialogs last (by their z)."""
    import enigma
    size = enigma.getDesktop(0).size()
    video = view.playing(host)
    desktop = Image.new("RGBA", (size.width(), size.height()), VIDEO if video else DESKTOP)
    if video:
        _draw_text(desktop, ["Video: " + video], font("Regular", 36), VIDEO_TEXT,
                   (0, 0, size.width(), size.height()), "center", "center")
    shown = view.screens(host)
    order = sorted(range(len(shown)), key=lambda i: (shown[i][1] == "dialog", _window_z(shown[i][0]), i))
    for i in order:
        draw_screen(desktop, shown[i][0])
    return desktop.convert("RGB")


def _window_z(screen):
    elem = view.skin_element(screen)
    try:
        return int(elem.get("zPosition") or 0) if elem is not None else 0
    except ValueError:
        return 0


def save(host, path):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    draw(host).save(path)
    return path


# ---------------------------------------------------------------- checks

def findings(host, screen=None):
    """Layout faults a viewer would see, for every shown screen or one: a window that leaves the
    screen, a widget that shows something and that its window cuts or loses (not one parked
    beyond the window's top or left edge, the host's way of putting a widget away, and not a
    background that covers the whole window), and a label whose text is wider than the label (a
    no-wrap line, or a word no wrap can split) or higher (not a scrolling label, which pages)."""
    import enigma
    desk = enigma.getDesktop(0).size()
    dw, dh = desk.width(), desk.height()
    out = []
    for scr, _ in view.screens(host):
        if screen is not None and scr is not screen:
            continue
        name = type(scr).__name__
        wx, wy, ww, wh = view.window(scr)
        if ww > 0 and wh > 0 and (wx < 0 or wy < 0 or wx + ww > dw or wy + wh > dh):
            out.append("%s's window at %d,%d size %dx%d leaves the screen of %dx%d"
                       % (name, wx, wy, ww, wh, dw, dh))
        for item in view.items(scr, decorations=True):
            parked = item.x + item.w <= 0 or item.y + item.h <= 0
            x, y, w, h = drawn_box(item)
            inside = x >= 0 and y >= 0 and x + w <= ww and y + h <= wh
            covers = item.x <= 0 and item.y <= 0 and item.x + item.w >= ww and item.y + item.h >= wh
            if not (inside or parked or covers) and _shows_something(item):
                out.append("%s.%s at %d,%d size %dx%d is cut by its window of %dx%d"
                           % (name, item.name, item.x, item.y, item.w, item.h, ww, wh))
            if item.kind in ("label", "eLabel") and not parked:
                out.extend("%s.%s: %s" % (name, item.name, f) for f in text_findings(item))
    return out


def line_boxes(item):
    """[(line, (x, y, width, height))] of a label's display lines in its window, where the text
    lays them out (the widget shows only what of them lies inside it)."""
    f, lines = text_lines(item)
    boxes = _line_boxes(lines, f, (item.x, item.y, item.w, item.h),
                        _align(item.attr("halign"), ("left", "center", "right")),
                        _align(item.attr("valign"), ("top", "center", "bottom")))
    return [(rendering.plain(line), box) for line, box in zip(lines, boxes)]


def drawn_box(item):
    """(x, y, width, height) in its window of what an item draws: the widget's area, or for a label
    without a background its text, as far as the widget shows it."""
    if item.kind not in ("label", "eLabel") or _background(item) is not None:
        return item.x, item.y, item.w, item.h
    boxes = [(max(item.x, l), max(item.y, t), min(item.x + item.w, l + w) - max(item.x, l),
              min(item.y + item.h, t + h) - max(item.y, t))
             for line, (l, t, w, h) in line_boxes(item) if line.strip()]
    boxes = [b for b in boxes if b[2] > 0 and b[3] > 0]
    if not boxes:
        return item.x, item.y, 0, 0
    left, top = min(b[0] for b in boxes), min(b[1] for b in boxes)
    return (left, top, max(b[0] + b[2] for b in boxes) - left, max(b[1] + b[3] for b in boxes) - top)


def _shows_something(item):
    bg = _background(item)
    if bg is not None and bg[3] > 0:
        return True
    if item.kind in ("label", "eLabel"):
        return bool(view.label_text(item).strip())
    if item.kind in ("pixmap", "ePixmap"):
        return view.picture_path(item) is not None
    if item.kind == "listbox":
        return view.list_state(item)[0] > 0
    return True


def text_findings(item, fixed=None):
    """What of an item's texts its widget cuts: for a label, a line wider than the widget (a no-wrap
    line, or a word no wrap can split) or lines that need more height than the widget has (not a
    scrolling label, which pages); for a list, a row's text wider or higher than its place in the
    row. With `fixed` (a text -> bool), only the texts it accepts (a list's rows one by one)."""
    if item.kind == "listbox":
        return _row_findings(item, fixed)
    text = view.label_text(item)
    if not text or (fixed is not None and not fixed(rendering.plain(text))):
        return []
    return _label_findings(item, text)


def _label_findings(item, text):
    f, lines = text_lines(item)
    nowrap = _nowrap(item)
    out = []
    for line in rendering.plain(text).split("\n"):
        pieces = [line] if nowrap else line.split(" ")
        for piece in pieces:
            wide = text_width(f, piece)
            if wide > item.w:
                out.append("text %r is %d px wide, its widget %d px" % (piece, wide, item.w))
    while lines and not rendering.plain(lines[-1]).strip():
        lines.pop()                      # a closing line end takes no room
    high = len(lines) * line_height(f)
    if not _scrolls(item) and high > item.h:
        out.append("text %r needs %d px in height, its widget %d px" % (_short(text), high, item.h))
    return out


def _short(text):
    text = rendering.plain(text).strip()
    return text if len(text) <= 40 else text[:37] + "..."


def _row_places(item):
    """(text, font, width, height) of every text of every row of a list, in its place as drawn:
    a multi-content cell's box, a setting's name beside its value, a text row less its margins."""
    content = view.list_content(item)
    if content is None:
        return
    face, size = view.font_of(item)
    fonts = getattr(content, "_fonts", {}) or {}
    if 0 in fonts and item.elem is not None and not item.elem.get("font"):
        size = getattr(fonts[0], "pointSize", size)
    f = font(face, size)
    rh = max(1, view.row_height(item))
    for row in content._list or []:
        cells = ([c for c in row if isinstance(c, tuple) and len(c) > 7 and c[0] == 0 and isinstance(c[7], str)
                  and all(isinstance(v, int) for v in c[1:5])] if isinstance(row, (tuple, list)) else [])
        if cells:
            for c in cells:
                gf = fonts.get(c[5]) if isinstance(c[5], int) else None
                cf = font(getattr(gf, "family", "Regular"), gf.pointSize) if gf is not None else f
                yield view.drawn(c[7]), cf, c[3], c[4]
        elif isinstance(row, (tuple, list)) and len(row) > 1 and hasattr(row[1], "getText"):
            # a setting's name, left of its value at the row's right end
            name = view.drawn(row[0])
            value = view.row_text(row)[len(name) + 2:]
            yield name, f, item.w - 20 - text_width(f, value) - (20 if value else 0), rh
        else:
            yield view.row_text(row), f, item.w - 20, rh


def _row_findings(item, fixed):
    out = []
    for text, f, width, height in _row_places(item):
        shown = rendering.plain(text)
        if not shown.strip() or (fixed is not None and not fixed(shown)):
            continue
        wide = text_width(f, shown)
        if wide > width:
            out.append("row %r is %d px wide, its place %d px" % (_short(shown), wide, width))
        if line_height(f) > height:
            out.append("row %r needs %d px in height, its place %d px" % (_short(shown), line_height(f), height))
    return out
