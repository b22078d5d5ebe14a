#!/usr/bin/python3
"""Interactive simulator: runs the stand-in host on real time in the terminal and shows what a
viewer would see, in a frame that fits the terminal. Keys act as the remote:

    arrows          UP DOWN LEFT RIGHT        Enter           OK
    Esc, Backspace  EXIT                      m / i / e / h   MENU / INFO / EPG / HELP
    F1 F2 F3 F4     RED GREEN YELLOW BLUE     0-9             digits
    Page Up / Down  PAGE+ / PAGE-             + / -           CH+ / CH-
    < / >           PREVIOUS / NEXT           Home / End      HOME / a keyboard's END
    t               TEXT                      Space / s       PLAYPAUSE / STOP
    [ / ]           REW / FF (a press)        a / u / v       AUDIO / SUBTITLE / PVR
    { / }           REW / FF held down (the long press)
    o               POWER (from the infobar the standby, and back; over our player or another
                    plugin screen nothing)
    p               a picture of the screens (build/sim/pictures/)
    q, Ctrl-C       quit

While a screen that takes text is on top (the virtual keyboard), the terminal is the box's
keyboard: a key with a character types it (o, q and p too), Backspace deletes; Ctrl-C quits.

Usage: sim/run.py [--demo NAME] [--file PATH] [--list] [--root DIR] [--fresh] [--tmdb-sample]
                  [--snapshot MS | --snapshot FILE.png [--after MS]] [--size COLSxROWS] [PATH]
(PATH, like --file, names the file a scenario opens.)

It runs over a sandbox root (build/sim/root, laid out like the receiver and filled with samples)
and draws its paths as the receiver's (the sandbox stands for /); this machine's folders only
with an explicit --root DIR or --file PATH. A scenario is a function registered with
@scenario("name") in a module of sim/scenarios/ (one module per subsystem) that gets the host and
opens the first screen.
"""
import argparse
import collections
import os
import re
import select
import signal
import sys
import termios
import threading
import time
import tty
import unicodedata

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# KIV_BUILD names the build folder (default build/), as for the tests.
BUILD = os.path.join(REPO, os.environ.get("KIV_BUILD") or "build")
IMAGE_PY = os.path.join(BUILD, "image", "usr", "lib", "enigma2", "python")
SIM_BIN = os.path.join(BUILD, "sim", "bin")
SANDBOX = os.path.join(BUILD, "sim", "root")
# KIV_SIM_OUTPUT names the folder of the pictures and the logs (default build/sim/): the tests
# keep theirs apart from the user's.
OUTPUT = os.environ.get("KIV_SIM_OUTPUT") or os.path.join(BUILD, "sim")
PICTURES = os.path.join(OUTPUT, "pictures")
LOG_FILE = os.path.join(OUTPUT, "run.log")
sys.path.insert(0, IMAGE_PY)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenarios import PREPARE, SCENARIOS, UsedAsItIs, load_all  # noqa: E402
from hostsim import rendering  # noqa: E402

DEFAULT_SCENARIO = "filemanager"


# ---------------------------------------------------------------- keyboard

KEYS = {
    "\x1b[A": "UP", "\x1b[B": "DOWN", "\x1b[C": "RIGHT", "\x1b[D": "LEFT",
    "\x1bOA": "UP", "\x1bOB": "DOWN", "\x1bOC": "RIGHT", "\x1bOD": "LEFT",
    "\x1b[5~": "PAGE+", "\x1b[6~": "PAGE-",
    "\x1bOP": "RED", "\x1bOQ": "GREEN", "\x1bOR": "YELLOW", "\x1bOS": "BLUE",
    "\x1b[11~": "RED", "\x1b[12~": "GREEN", "\x1b[13~": "YELLOW", "\x1b[14~": "BLUE",
    "\x1b[[A": "RED", "\x1b[[B": "GREEN", "\x1b[[C": "YELLOW", "\x1b[[D": "BLUE",
    "\x1b[H": "HOME", "\x1bOH": "HOME", "\x1b[1~": "HOME", "\x1b[7~": "HOME",
    "\x1b[F": "END", "\x1bOF": "END", "\x1b[4~": "END", "\x1b[8~": "END",
    "\r": "OK", "\n": "OK", "\x7f": "EXIT", "\x08": "EXIT", "\x1b": "EXIT",
    "m": "MENU", "i": "INFO", "e": "EPG", "h": "HELP", "t": "TEXT",
    "+": "CH+", "=": "CH+", "-": "CH-", "<": "PREVIOUS", ",": "PREVIOUS", ">": "NEXT", ".": "NEXT",
    " ": "PLAYPAUSE", "s": "STOP", "[": "REW", "]": "FF", "a": "AUDIO", "u": "SUBTITLE", "v": "PVR",
    "o": "POWER", "q": "QUIT", "p": "PICTURE",
    # a terminal gives no key's release: a key is pressed (make and break), these two are held
    # (make, repeat, long press, break)
    "{": ("HOLD", "REW"), "}": ("HOLD", "FF"),
}
for _d in "0123456789":
    KEYS[_d] = _d

# How the footer names a remote key: the terminal key that gives it.
LABELS = {"OK": "Enter", "EXIT": "Esc", "UP": "↑", "DOWN": "↓", "LEFT": "←", "RIGHT": "→",
          "RED": "F1", "GREEN": "F2", "YELLOW": "F3", "BLUE": "F4", "PAGE+": "PgUp",
          "PAGE-": "PgDn", "MENU": "m", "INFO": "i", "EPG": "e", "HELP": "h", "TEXT": "t",
          "CH+": "+", "CH-": "-", "PREVIOUS": "<", "NEXT": ">", "HOME": "Home", "END": "End",
          "PLAYPAUSE": "Space", "STOP": "s", "REW": "[", "FF": "]", "AUDIO": "a",
          "SUBTITLE": "u", "PVR": "v", "POWER": "o"}
for _d in "0123456789":
    LABELS[_d] = _d
# The remote keys the terminal reaches, in the order the footer lists them.
REACHABLE = list(LABELS)
# The keys the terminal holds down, and how the footer names them held.
HELD_LABELS = {"REW": "{", "FF": "}"}
# While a screen has the keyboard in ascii mode (the virtual keyboard), a key with a character
# types it ("ASCII") and Backspace is the keyboard's; the rest stay the remote's.
LABELS.update({"BACKSPACE": "Backspace", "ASCII": "letters"})
TYPING_KEYS = {"\r": "OK", "\n": "OK", "\x1b": "EXIT", "\x7f": "BACKSPACE", "\x08": "BACKSPACE"}
REACHABLE_TYPING = ["OK", "EXIT", "UP", "DOWN", "LEFT", "RIGHT", "RED", "GREEN", "YELLOW", "BLUE",
                    "PAGE+", "PAGE-", "HOME", "END", "BACKSPACE", "ASCII"]


def typing():
    """True while the box's keyboard is in ascii mode."""
    from enigma import _keyboard
    return _keyboard.ascii_mode()


def tokens(data):
    """Terminal input in its keys: an escape sequence or one character each."""
    out = []
    i = 0
    while i < len(data):
        if data[i] == "\x1b" and i + 1 < len(data) and data[i + 1] in "[O":
            j = i + 2
            while j < len(data) and not (data[j].isalpha() or data[j] == "~"):
                j += 1
            if j < len(data) and data[j] == "[" and j == i + 2:      # "\x1b[[A" (linux console)
                j += 1
            out.append(data[i:j + 1])
            i = j + 1
        else:
            out.append(data[i])
            i += 1
    return out


def key_of(token, typing=False):
    """The key name of a terminal key ("QUIT" and "PICTURE" for the simulator's own; ("HOLD",
    key) for a key held down), or None for an unknown one. With `typing`, a character is
    ("ASCII", character) and only Ctrl-C quits."""
    if typing and len(token) == 1:
        if token in TYPING_KEYS:
            return TYPING_KEYS[token]
        return ("ASCII", token) if token >= " " else None
    return KEYS.get(token)


def split_keys(data, typing=False):
    """The key names of terminal input; unknown sequences are dropped."""
    return [k for k in (key_of(t, typing) for t in tokens(data)) if k is not None]


# ---------------------------------------------------------------- text of a given display width

def cell_width(ch):
    if unicodedata.combining(ch) or rendering.is_mark(ch):
        return 0
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


def width_of(text):
    return sum(cell_width(c) for c in text)


def clip(text, width):
    """The text cut to `width` terminal cells, "…" marking a cut; control characters shown as
    "?" so no text moves the cursor. A colour in the text ends with it."""
    text = "".join(c if c >= " " and c != "\x7f" else " " if c == "\t" else "?" for c in text)
    end = rendering.RESET if rendering.plain(text) != text else ""
    if width is None or width_of(text) <= width:
        return text + end
    out, used = [], 0
    for c in text:
        w = cell_width(c)
        if used + w > width - 1:
            break
        out.append(c)
        used += w
    return "".join(out) + "…" + end


def around(text, width, pos):
    """A one-line text in `width` cells with the character at `pos` (a cursor) in view: cut at
    the end as `clip` cuts it while the cursor stands in the first cells, else shown from as far
    left as fits, "…" marking each cut."""
    if width is None or width_of(text) <= width or width_of(text[:pos + 1]) <= width - 1:
        return clip(text, width)
    end = min(len(text), pos + 1)
    budget = width - (1 if end == len(text) else 2)
    start, used = end, 0
    while start > 0 and used + cell_width(text[start - 1]) <= budget:
        start -= 1
        used += cell_width(text[start])
    return "…" + text[start:end] + ("" if end == len(text) else "…")


def pad(text, width):
    text = clip(text, width)
    return text + " " * (width - width_of(text))


def wrap(text, width):
    """Lines of at most `width` cells, broken at blanks where there is one."""
    if width is None:
        return [text]
    out = []
    while width_of(text) > width:
        cut, used = 0, 0
        for i, c in enumerate(text):
            used += cell_width(c)
            if used > width:
                break
            cut = i + 1
        blank = text.rfind(" ", 0, cut + 1)
        if blank > 0:
            out.append(text[:blank])
            text = text[blank + 1:]
        else:
            out.append(text[:cut])
            text = text[cut:]
    out.append(text)
    return out


# ---------------------------------------------------------------- blocks of the frame
#
# A block measures itself for a width (the lines it needs at least, and the lines it would like)
# and draws itself into at most a given number of lines. Lists shrink to a window around their
# selection; texts shrink to their first lines; a screen gives its widgets the lines it has.

MORE_UP = "↑ %d more"
MORE_DOWN = "↓ %d more"


class Line:
    def __init__(self, text):
        self.text = text

    def measure(self, width):
        return 1, 1

    def draw(self, width, height):
        return [clip(self.text, width)] if height > 0 else []


class Text:
    """A label: "name: first line" and the further lines beneath, indented."""

    def __init__(self, name, lines, indent, mark="", wraps=True, cursor=None):
        """`cursor`: where the cursor stands in a one-line text that does not wrap (an input
        field): a text too wide for the frame is shown around it."""
        self.name, self.lines, self.indent, self.mark = name, lines or [""], indent, mark
        self.wraps = wraps
        self.cursor = cursor

    def _all(self, width):
        head = "%s%s: " % (" " * self.indent, self.name) if self.name else " " * self.indent
        body = " " * len(head)
        prefixes, parts = [], []
        for i, line in enumerate(self.lines):
            prefix = head if i == 0 else body
            if i == 0 and self.mark:
                line = line + self.mark
            if self.cursor is not None and not self.wraps and width is not None and len(self.lines) == 1 \
                    and rendering.plain(line) == line:
                line = around(line, max(8, width - len(prefix)), self.cursor)
            avail = None if width is None or not self.wraps else max(8, width - len(prefix))
            for j, part in enumerate(wrap(line, avail)):
                prefixes.append(prefix if j == 0 else body)
                parts.append(part)
        return [p + part for p, part in zip(prefixes, rendering.carry(parts))]

    def measure(self, width):
        return 1, len(self._all(width))

    def draw(self, width, height):
        lines = self._all(width)
        if len(lines) > height:
            keep = max(1, height - 1)
            more = len(lines) - keep
            lines = lines[:keep] + ([" " * (self.indent + 2) + MORE_DOWN % more] if height > 1 else [])
        return [clip(x, width) for x in lines[:height]]


class ListBlock:
    """A list: its name and marks, then a window of rows around the selection."""

    def __init__(self, item, indent, active_mark):
        from hostsim import view
        self.item = item
        self.indent = indent
        self.count, self.sel, self.enabled = view.list_state(item)
        mark = " [active]" if active_mark and self.enabled else ""
        self.head = "%s%s:%s" % (" " * indent, item.name, mark)

    def measure(self, width):
        if not self.count:
            return 2, 2
        return 1 + min(self.count, 3), 1 + self.count

    def window(self, height):
        """(first, last + 1) of the rows that `height` lines show, with room for the "more" lines."""
        n, sel = self.count, max(0, self.sel)
        if n <= height:
            return 0, n
        if height <= 1:
            return sel, sel + 1
        shown = max(1, height - 2)
        start = max(0, min(sel - shown // 2, n - shown))
        if start == 0:
            return 0, height - 1
        if start + shown >= n:
            return n - (height - 1), n
        return start, start + shown

    def draw(self, width, height):
        from hostsim import view
        if height <= 0:
            return []
        out = [self.head]
        rows_h = height - 1
        pre = " " * (self.indent + 2)
        if not self.count:
            if rows_h > 0:
                out.append(pre + "(empty)")
            return [clip(x, width) for x in out]
        if rows_h <= 0:
            return [clip(self.head + " (%d rows)" % self.count, width)]
        start, stop = self.window(rows_h)
        if start > 0:
            out.append(pre + MORE_UP % start)
        for i, text in zip(range(start, stop), view.rows(self.item, start, stop)):
            marker = ">" if (i == self.sel and self.enabled) else " "
            out.append("%s%s %s" % (pre, marker, text))
        if stop < self.count:
            out.append(pre + MORE_DOWN % (self.count - stop))
        return [clip(x, width) for x in out[:height]]


class Stack:
    def __init__(self, blocks):
        self.blocks = blocks

    def measure(self, width):
        sizes = [b.measure(width) for b in self.blocks]
        return sum(s[0] for s in sizes), sum(s[1] for s in sizes)

    def draw(self, width, height):
        heights = share(height, [b.measure(width) for b in self.blocks])
        out = []
        for b, h in zip(self.blocks, heights):
            out.extend(b.draw(width, h))
        return out[:height]


class Columns:
    """Blocks side by side (two panes, two path labels), each in its share of the width."""

    GAP = " │ "

    def __init__(self, blocks, weights):
        self.blocks, self.weights = blocks, weights

    def widths(self, width):
        """Each column its least, the rest of the width by the columns' widths on the screen."""
        n = len(self.blocks)
        rest = max(0, width - len(self.GAP) * (n - 1) - MIN_COLUMN * n)
        total = float(sum(self.weights)) or 1.0
        out = [MIN_COLUMN + int(rest * w / total) for w in self.weights]
        out[-1] += rest - sum(o - MIN_COLUMN for o in out)
        return out

    def measure(self, width):
        sizes = [b.measure(w) for b, w in zip(self.blocks, self.widths(width))]
        return max(s[0] for s in sizes), max(s[1] for s in sizes)

    def draw(self, width, height):
        widths = self.widths(width)
        drawn = [b.draw(w, height) for b, w in zip(self.blocks, widths)]
        rows = max(len(d) for d in drawn)
        out = []
        for r in range(rows):
            cells = [pad(d[r] if r < len(d) else "", w) for d, w in zip(drawn, widths)]
            out.append(self.GAP.join(cells).rstrip())
        return out


MIN_COLUMN = 14


def share(height, sizes):
    """Lines for each block: its least first (in order, while there are lines), then the rest
    shared fairly: a block that wants little more gets it all, the blocks that want much (long
    lists) split what remains."""
    heights = []
    left = height
    for lo, _ in sizes:
        h = min(lo, max(0, left))
        heights.append(h)
        left -= h
    wanting = sorted((i for i in range(len(sizes)) if sizes[i][1] > heights[i]),
                     key=lambda i: sizes[i][1] - heights[i])
    for n, i in enumerate(wanting):
        give = min(sizes[i][1] - heights[i], max(0, left) // (len(wanting) - n))
        heights[i] += give
        left -= give
    for i in reversed(wanting):
        give = min(sizes[i][1] - heights[i], max(0, left))
        heights[i] += give
        left -= give
    return heights


# ---------------------------------------------------------------- what a viewer sees

def _widget_block(item, indent, lists_on_screen):
    from hostsim import metrics, view
    if item.kind == "listbox":
        return ListBlock(item, indent, lists_on_screen > 1)
    if item.kind == "pixmap":
        path = view.picture_path(item)
        return Line("%s%s: <%s>" % (" " * indent, item.name,
                                    os.path.basename(path) if path else "no picture"))
    if item.kind == "slider":
        lo, hi = item.attr("range", (0, 100))
        value = item.attr("value", lo)
        return Line("%s%s: %s of %s..%s" % (" " * indent, item.name, value, lo, hi))
    text = view.label_text(item)
    comp = item.comp
    offset = getattr(comp, "offset", None) if comp is not None else None
    if isinstance(offset, int) and item.inst is not None:
        # a scrolling label shows its page: the rows from its offset on
        lines = metrics.rows(text, item.inst._font_size, item.inst._size[0], True)[offset:]
        if offset:
            lines = [MORE_UP % offset] + lines
    else:
        lines = text.split("\n")
    cursor = getattr(comp, "currPos", None) if comp is not None else None
    return Text(item.name, lines, indent, wraps=not getattr(item.inst, "_nowrap", False),
                cursor=cursor if isinstance(cursor, int) else None)


def _visible_items(screen):
    """Widgets a viewer sees on the screen, top to bottom and left to right: not those parked
    beyond the window, nor the window's background picture. Returns (pictures that fill the
    window, which a module shows behind the rest, such as a photo; the other widgets)."""
    from hostsim import view
    ww, wh = view.window(screen)[2:]
    behind, out = [], []
    for item in view.items(screen):
        if item.name == "Title" and item.source is not None:
            continue                           # the title is the screen's header
        if item.x + item.w <= 0 or item.y + item.h <= 0 or item.x >= ww or item.y >= wh:
            continue                           # parked beyond the window: not seen
        if item.kind in ("pixmap", "ePixmap") and item.w * item.h >= 0.9 * ww * wh:
            if not _from_skin(item) and view.picture_path(item):
                behind.append(item)
            continue                           # else the window's background picture
        out.append(item)
    out.sort(key=lambda it: (it.y, it.x, it.order))
    return behind, out


def _from_skin(item):
    """True for a picture the skin gives (not one a module shows, such as a photo)."""
    return item.kind == "ePixmap" or (item.elem is not None and bool(item.elem.get("pixmap")))


def _bands(items):
    """Items in horizontal bands (overlapping heights), each band in columns (overlapping widths)."""
    bands = []
    for item in items:
        if bands and item.y < bands[-1][1]:
            band = bands[-1]
            band[0].append(item)
            band[1] = max(band[1], item.y + item.h)
        else:
            bands.append([[item], item.y + item.h])
    out = []
    for members, _ in bands:
        columns = []
        for item in sorted(members, key=lambda it: (it.x, it.y)):
            if columns and item.x < columns[-1][1]:
                columns[-1][0].append(item)
                columns[-1][1] = max(columns[-1][1], item.x + item.w)
            else:
                columns.append([[item], item.x + item.w])
        out.append([sorted(c[0], key=lambda it: (it.y, it.x, it.order)) for c in columns])
    return out


def screen_block(screen, kind, width):
    from hostsim import view
    title = view.title_of(screen)
    tag = {"top": " (top)", "dialog": " (hosted dialog)"}.get(kind, "")
    title = " - " + rendering.ended(view.drawn(title)) if title else ""
    head = Line("== %s%s%s" % (type(screen).__name__, title, tag))
    behind, items = _visible_items(screen)
    lists = sum(1 for it in items if it.kind == "listbox")
    if width is None:
        return Stack([head] + [_widget_block(it, 2, lists) for it in behind + items])
    blocks = [head] + [_widget_block(it, 2, lists) for it in behind]
    for columns in _bands(items):
        if len(columns) > 1 and width >= len(columns) * (MIN_COLUMN + len(Columns.GAP)):
            cells = [Stack([_widget_block(it, 0, lists) for it in col]) for col in columns]
            weights = [max(it.x + it.w for it in col) - min(it.x for it in col) for col in columns]
            blocks.append(Indented(Columns(cells, weights), 2))
        else:
            blocks.extend(_widget_block(it, 2, lists) for col in columns for it in col)
    return Stack(blocks)


class Indented:
    def __init__(self, block, indent):
        self.block, self.indent = block, indent

    def measure(self, width):
        return self.block.measure(width - self.indent)

    def draw(self, width, height):
        return [" " * self.indent + x for x in self.block.draw(width - self.indent, height)]


BARE_HINT = ("No plugin screen is open: m (MENU) lists the plugins of the image and opens one; "
             "o (POWER) puts the box in standby; q quits the simulator.")


def bare_block(host):
    """No window is shown: the player playing with its bar hidden, or the bare infobar."""
    from hostsim import view
    hidden, video = view.hidden_top(host), view.playing(host)
    if hidden is None:
        return Stack([Line("== InfoBar (top)"), Text("", [BARE_HINT] + (["Playing: " + video] if video else []), 2)])
    what = "Its window is hidden" + (" while it plays " + video if video else "")
    return Stack([Line("== %s (top)" % type(hidden).__name__),
                  Text("", [what + ": the keys below still act."], 2)])


def power_acts(host):
    """Whether POWER does something now: the host's global map always takes it, but puts the box
    in standby only from a screen that allows it (the InfoBar, the host's movie player; not our
    player), while the session is in exec; in standby the standby screen's own map takes it."""
    from Screens.Standby import Standby
    from hostsim.driver import PowerKey
    return isinstance(host.session.current_dialog, Standby) or PowerKey.puts_in_standby(host.session)


def footer(host, width, notice="", max_lines=2):
    """The keys that the open screens' maps take now, read from the bindings, and a status line."""
    from hostsim import core, view
    reachable = REACHABLE_TYPING if typing() else REACHABLE
    taken = view.bound_keys(reachable, "mb")              # a press: its make, else its break
    parts = []
    digits = [taken.get(d) for d in "0123456789"]
    for key in reachable:
        if key in taken and not (key.isdigit() and len(set(digits)) == 1 and None not in digits):
            parts.append("%s\u00a0%s" % (LABELS[key], taken[key]))     # a key and its name stay on one line
    if None not in digits and len(set(digits)) == 1:
        parts.append("0-9\u00a0%s" % digits[0])
    if not power_acts(host):
        parts = [p for p in parts if not p.startswith(LABELS["POWER"] + "\u00a0")]
    if not typing():
        held = view.bound_keys(list(HELD_LABELS), "l")
        parts += ["%s\u00a0%s" % (HELD_LABELS[key], held[key]) for key in HELD_LABELS if key in held]
    keys = "  ".join(parts) if parts else "(no key is taken)"
    lines = wrap("keys: " + keys, width)
    if width is not None and len(lines) > max_lines:
        lines = lines[:max_lines - 1] + [clip(" ".join(lines[max_lines - 1:]), width)]
    keys_of_ours = "letters type  Ctrl-C quit" if typing() else "p picture  q quit"
    status = "%s%d s  %s" % ((notice + "  |  ") if notice else "", core.LOOP.now // 1000, keys_of_ours)
    return [clip(x, width) for x in lines + [status]]


def frame(host, cols=None, rows=None, log=(), notice=""):
    """The lines of one frame. With a size, every line fits `cols` and the frame `rows`: the top
    screen, its hosted dialogs and the footer are always in it, lists show a window around their
    selection. Without one, everything is listed (as --snapshot MS prints it)."""
    from hostsim import view
    width = cols
    shown = view.screens(host)
    if not shown or [s for s, _ in shown] == [host.session.infobar]:
        screen_blocks = [("top", bare_block(host))]
    else:
        screen_blocks = [(kind, screen_block(s, kind, width)) for s, kind in shown]
    bottom = footer(host, width, notice, max(2, (rows or 0) // 8))
    log = list(log)
    if rows is None:
        out = []
        for _, block in screen_blocks:
            out.extend(block.draw(width, block.measure(width)[1]))
        if log:
            out += ["", "log:"] + [clip(rendering.logged(x), width) for x in log]
        return out + [""] + bottom
    strip = []
    if log:
        keep = max(2, min(8, rows // 8))
        strip = [clip("── log " + "─" * max(0, (cols or 80) - 7), width)] + [clip(rendering.logged(x), width) for x in log[-keep:]]
    area = rows - len(bottom) - len(strip)
    if area < 2:                                   # a tiny terminal: the footer wins
        return (screen_blocks[-1][1].draw(width, max(0, rows - len(bottom))) + bottom)[:rows]
    # the hosted dialogs first (they take the keys), then the top screen, each as much as it
    # would like while the later ones keep a line; covered screens get what is left
    rank = {"dialog": 0, "top": 1}
    order = sorted(range(len(screen_blocks)), key=lambda i: rank.get(screen_blocks[i][0], 2))
    drawn = {}
    left = area
    for pos, i in enumerate(order):
        h = max(0, min(screen_blocks[i][1].measure(width)[1], left - (len(order) - pos - 1)))
        drawn[i] = screen_blocks[i][1].draw(width, h)
        left -= len(drawn[i])
    body = [line for i in range(len(screen_blocks)) for line in drawn[i]]
    body += [""] * (area - len(body))
    return body[:area] + strip + bottom


# ---------------------------------------------------------------- output of the modules

class Capture:
    """The modules' prints and the stand-in's messages (file descriptors 1 and 2) go to
    build/sim/run.log, all of them, instead of over the frame; the log strip gets what `LogSorter`
    keeps of them. The frame goes to the terminal."""

    def __init__(self, log_path):
        sys.stdout.flush()
        sys.stderr.flush()
        self.terminal = os.dup(1)
        self.saved = (os.dup(1), os.dup(2))
        self.lines = collections.deque(maxlen=500)
        self.lock = threading.Lock()
        self.changed = False
        os.makedirs(os.path.dirname(log_path), exist_ok=True)
        self.file = open(log_path, "a", encoding="utf-8", errors="replace")
        self.file.write("---- %s\n" % time.strftime("%Y-%m-%d %H:%M:%S"))
        for fd in (1, 2):
            r, w = os.pipe()
            os.dup2(w, fd)
            os.close(w)
            threading.Thread(target=self._pump, args=(r, LogSorter(errors_stream=fd == 2)), daemon=True,
                             name="simulator output").start()

    def _pump(self, fd, sorter):
        pending = b""
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            *done, pending = pending.split(b"\n")
            for raw in done:
                text = raw.decode("utf-8", "replace").rstrip("\r")
                self._put(text, sorter.sort(text))

    def add(self, text, marked=False):
        """A line of the simulator's own: always in the strip, marked "!" when it tells an error."""
        self._put(text, "!" if marked else " ")

    def _put(self, text, mark):
        with self.lock:
            if not self.file.closed:         # a late line after the end goes nowhere
                self.file.write(text + "\n")
                self.file.flush()
            if mark is None:
                return                                   # in the log file only
            self.lines.append(mark + " " + text)
            self.changed = True

    def take(self):
        with self.lock:
            self.changed = False
            return list(self.lines)

    def restore(self):
        sys.stdout.flush()
        sys.stderr.flush()
        os.dup2(self.saved[0], 1)
        os.dup2(self.saved[1], 2)
        with self.lock:
            self.file.close()


# The lines our modules log as errors: "<module> - <where>: ..." (the form of every error the
# module layer logs), the file manager's "<module> --main--<class>--<method>: ..." and lines that
# say so in words ("tManager Error: ", "[Swap] Error ...", "[ERROR] ...", "... failed ...").
ERROR_LINE = re.compile(r"^\S+ - [A-Za-z_][\w.]*: |^\S+ --\w+--\w+(--\w+)?: "
                        r"|\b(Error|ERROR|Errno)\b|\bfailed\b|\bcannot\b")
# What our modules log where nothing went wrong: "<module> - <where> - ..." (an extraction's
# "outcome: Finished", a lookup left out for want of a key). Kept unmarked, whatever its words.
NOTE_LINE = re.compile(r"^\S+ - [A-Za-z_][\w.]* - ")
# The other lines of the host's log that the strip keeps: a module's line that names it
# ("FileManagerKIV - skin 1080p... ok") and the commands the host's console runs.
KEPT_LINE = re.compile(r"^\S+ - |^\[Console\] command: ")
# The stand-in's own reports, which the strip shows from its records ("! warning: ..."): here
# they would come twice.
RECORDED = ("[hostsim] WARNING:", "[hostsim] exception in ")


class LogSorter:
    """Sorts the lines of one stream of the host's log for the strip: `sort(line)` gives "!" for
    an error, " " for a line the strip keeps unmarked, and None for one that stays in run.log
    alone: the host's debug lines (the key maps' "Undefined action(s)", the player's "do
    self.STATE_HIDDEN", the output of the console's commands) and the body of a traceback, whose
    last line, the error, is kept. On the error stream (`errors_stream`) the lines that are not
    tracebacks are kept: what a tool or the interpreter says there."""

    def __init__(self, errors_stream=False):
        self.errors_stream = errors_stream
        self.traceback = False
        self.recorded = False

    def sort(self, text):
        if text.startswith(RECORDED):
            self.recorded = text.startswith(RECORDED[1])
            return None
        if text.startswith("Traceback (most recent call last)"):
            self.traceback = True
            return None
        if _traceback_body(text):
            return None
        if self.traceback or self.recorded:  # the error that ends a traceback
            recorded, self.traceback, self.recorded = self.recorded, False, False
            return None if recorded else "!"
        if NOTE_LINE.search(text):
            return " "
        if ERROR_LINE.search(text):
            return "!"
        if self.errors_stream or KEPT_LINE.search(text):
            return " "
        return None


def _traceback_body(text):
    """Lines of a traceback past its first, blank lines and the lines between chained ones."""
    return text.startswith(("  ", "During handling", "The above exception", "    ")) \
        or set(text.strip()) <= set("^~ ")


# ---------------------------------------------------------------- terminal

class Terminal:
    def __init__(self, out_fd):
        self.fd = sys.stdin.fileno()
        self.out = out_fd
        self.saved = termios.tcgetattr(self.fd)
        tty.setcbreak(self.fd)
        self.write("\x1b[?1049h\x1b[?25l")
        self.last = None

    def write(self, text):
        data = text.encode("utf-8", "replace")
        while data:
            try:
                n = os.write(self.out, data)
            except InterruptedError:
                continue
            data = data[n:]

    def restore(self):
        termios.tcsetattr(self.fd, termios.TCSADRAIN, self.saved)
        self.write("\x1b[?25h\x1b[?1049l")

    def size(self):
        try:
            s = os.get_terminal_size(self.out)
        except OSError:
            return 80, 24
        # a terminal that tells no size (a fresh pty says 0x0) gets the smallest frame
        return (s.columns, s.lines) if s.columns and s.lines else (80, 24)

    def read(self):
        data = ""
        while select.select([self.fd], [], [], 0)[0]:
            chunk = os.read(self.fd, 1024).decode("utf-8", "replace")
            if not chunk:
                break
            data += chunk
            if data.endswith("\x1b"):
                time.sleep(0.03)      # an escape sequence may still be arriving
        return data

    def draw(self, lines):
        if lines == self.last:
            return False
        self.last = lines
        self.write("\x1b[H" + "\x1b[K\r\n".join(ansi(x) for x in lines) + "\x1b[K\x1b[J")
        return True


def ansi(line):
    """A frame line for a terminal: its colours as the terminal's 24-bit colour sequences."""
    if rendering.plain(line) == line:
        return line
    out = []
    for piece, argb in rendering.runs(line):
        if argb is None:
            out.append("\x1b[39m" if out else "")
        else:
            out.append("\x1b[38;2;%d;%d;%dm" % ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF))
        out.append(piece)
    return "".join(out) + "\x1b[39m"


# ---------------------------------------------------------------- main

def prepare_environment(root=None, fresh=False):
    """KIV_ROOT for the run: the given folder, else the sandbox. A sandbox (the default root, or a
    --root folder the simulator made) gets the receiver's layout and the samples it lacks; a folder
    of this machine given with --root is used as it is."""
    from scenarios import filemanager
    root = os.path.abspath(root or SANDBOX)
    filemanager.make(root, default=root == os.path.abspath(SANDBOX), fresh=fresh)
    filemanager.sandbox(root)
    os.environ["KIV_ROOT"] = root
    os.environ["PATH"] = SIM_BIN + os.pathsep + os.environ.get("PATH", "")
    os.environ.setdefault("KIV_SIM_TOOL_LOG", os.path.join(OUTPUT, "tools.log"))
    return root


def _size(text):
    try:
        cols, rows = text.lower().split("x")
        return int(cols), int(rows)
    except ValueError:
        raise argparse.ArgumentTypeError("a size is COLSxROWS, e.g. 80x24") from None


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\nUsage:")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--demo", default=DEFAULT_SCENARIO,
                    help="starting scenario (default %s; see --list)" % DEFAULT_SCENARIO)
    ap.add_argument("--list", action="store_true", help="list the scenarios")
    ap.add_argument("--root", help="folder that stands for the receiver's / (default: the sandbox "
                                   "build/sim/root); a folder of this machine is used as it is")
    ap.add_argument("--fresh", action="store_true",
                    help="make the sandbox anew (only a folder the simulator made)")
    ap.add_argument("--file", help="file a scenario opens instead of its sample (the viewers' file, "
                                   "the player's film)")
    ap.add_argument("path", nargs="?", help="the same as --file")
    ap.add_argument("--tmdb-sample", action="store_true",
                    help="the player's movie lookup answered by a loopback server with a sample film")
    ap.add_argument("--snapshot", metavar="MS|FILE.png",
                    help="print the frame after MS virtual milliseconds, or draw the screens into "
                         "FILE.png, and exit")
    ap.add_argument("--after", type=int, default=0, metavar="MS",
                    help="virtual milliseconds before the picture of --snapshot FILE.png")
    ap.add_argument("--size", type=_size, metavar="COLSxROWS",
                    help="the terminal size the printed frame of --snapshot MS fits")
    args = ap.parse_args(argv)
    load_all()
    if args.list:
        print("\n".join(sorted(SCENARIOS)))
        return 0
    if args.demo not in SCENARIOS:
        print("unknown scenario %r; known: %s" % (args.demo, ", ".join(sorted(SCENARIOS))),
              file=sys.stderr)
        return 2
    try:
        prepare_environment(args.root, args.fresh)
    except ValueError as e:
        print("sim/run.py: %s" % e, file=sys.stderr)
        return 2
    if args.file or args.path:
        os.environ["KIV_DEMO_FILE"] = os.path.abspath(args.file or args.path)
    if args.tmdb_sample:
        os.environ["KIV_DEMO_TMDB_SAMPLE"] = "1"
    try:
        if args.demo in PREPARE:
            PREPARE[args.demo]()          # samples are made before the frame takes the terminal
        if args.snapshot is not None:
            return snapshot(args)
        return interactive(args)
    except UsedAsItIs as e:
        print("sim/run.py: %s" % e, file=sys.stderr)
        return 2


def _interpreter_note(say):
    """The modules' warning that they are built for the receiver's Python 3.13 comes once per
    module; `say` gets it once, in a line that says why (the log strip, or the standard error of
    a snapshot)."""
    import warnings
    shown = warnings.showwarning
    said = []

    def show(message, category, filename, lineno, file=None, line=None):
        if category is RuntimeWarning and "is built for Python" in str(message):
            if not said:
                said.append(True)
                say("note: the modules are built for the receiver's Python; this one "
                            "(%d.%d) only warns (README: Two interpreters)" % sys.version_info[:2])
            return
        shown(message, category, filename, lineno, file, line)

    warnings.showwarning = show


def _start(args):
    import hostsim
    from Components.config import configfile
    from hostsim import plugins
    from Components import Network
    from scenarios import player
    configfile.load()          # the receiver's saved settings, its language among them
    host = hostsim.start()
    hostsim.core.EXPECTING["depth"] += 1     # a crash goes to the log strip; the run goes on
    plugins.menu_on_infobar(host.session)
    player.serve_web()         # the player reaches them from whichever screen opened it
    Network.run_commands()     # a network restart runs the sandbox's tools, on real time
    SCENARIOS[args.demo](host)
    host.run_pending()
    return host


# Threads that are not the modules' workers: the children's readers (a child runs on its own
# time, as on the box) and the simulator's own.
NOT_WORKERS = ("eConsoleAppContainer", "simulator output")


class Moment:
    """The clock of a snapshot: it moves from one timer to the next, and at each instant waits
    until the modules' worker threads have done what they can do by then (a web request to the
    sandbox's servers waits for its answer's time on this clock). So a snapshot after MS
    milliseconds shows what the screen shows at that moment, whatever the load of the machine."""

    def __init__(self):
        self.host = None                          # set once the scenario has started
        self.before = set(threading.enumerate())
        self.given_up = set()

    def workers(self):
        from scenarios import web
        return [t for t in threading.enumerate()
                if t not in self.before and t not in self.given_up and t.is_alive()
                and t.name not in NOT_WORKERS and not web.serves(t)]

    def settle(self):
        from hostsim import core
        from scenarios import web
        loop = self.host.loop
        end = time.monotonic() + core.WAIT_BOUND
        while True:
            self.host.run_pending()
            busy = self.workers()
            if len(busy) <= web.waiting() and not loop.pending():
                return
            if time.monotonic() > end:            # a worker that never ends: go on without it
                for t in busy:
                    print("note: the thread %r still works after %d s; the snapshot goes on without it"
                          % (t.name, core.WAIT_BOUND), file=sys.stderr)
                self.given_up.update(busy)
                return
            loop.wait_for_post(0.01)

    def advance(self, ms):
        loop = self.host.loop
        target = loop.now + int(ms)
        self.settle()
        while True:
            due = loop._next_due()
            if due is None or due > target:
                break
            self.host.advance(due - loop.now)
            self.settle()
        self.host.advance(target - loop.now)
        self.settle()


def snapshot(args):
    import contextlib
    # what the modules and the stand-in print goes to stderr: stdout is the frame or the file name
    _interpreter_note(lambda text: print(text, file=sys.stderr))
    with contextlib.redirect_stdout(sys.stderr):
        moment = Moment()
        host = moment.host = _start(args)
        moment.advance(int(args.snapshot) if args.snapshot.isdigit() else args.after)
    if args.snapshot.isdigit():
        cols, rows = args.size or (None, None)
        show = ansi if sys.stdout.isatty() else rendering.plain
        print("\n".join(show(x) for x in frame(host, cols, rows)))
        return 0
    from hostsim import snapshot as pictures
    print(pictures.save(host, args.snapshot))
    for f in pictures.findings(host):
        print("note: " + f)
    return 0


def _problem_lines(host):
    out = []
    for p in host.take_errors():
        out.append("! %s" % str(p).split("\n")[0])
    for p in host.take_warnings():
        out.append("! warning: %s" % str(p).split("\n")[0])
    return out


def interactive(args):
    if not sys.stdin.isatty():
        print("sim/run.py: the simulator needs a terminal (or --snapshot)", file=sys.stderr)
        return 2
    state = {"quit": False, "notice": "", "drawn": 0.0}

    def stop(*_):
        state["quit"] = True

    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, stop)
    capture = Capture(LOG_FILE)
    _interpreter_note(capture.add)
    term = Terminal(capture.terminal)
    try:
        host = _start(args)

        def tick():
            for token in tokens(term.read()):
                key = key_of(token, typing())       # each key as the screen before it left the keyboard
                if key is None:
                    continue
                held = False
                if isinstance(key, tuple) and key[0] == "HOLD":
                    held, key = True, key[1]
                elif isinstance(key, tuple):        # a character for the screen that types
                    from enigma import _keyboard
                    _keyboard.typed(key[1])
                    key = key[0]
                if key == "QUIT":
                    state["quit"] = True
                    return
                if key == "PICTURE":
                    take_picture(host, capture)
                    continue
                state["notice"] = ""
                try:
                    taken = host.hold(key) if held else host.press(key)
                except Exception as e:       # the viewer sees it, the simulator goes on
                    capture.add("%s: %s" % (type(e).__name__, e), marked=True)
                    continue
                if taken is None:
                    state["notice"] = ("%s (%s held)" % (HELD_LABELS[key], key) if held
                                       else "%s (%s)" % (LABELS.get(key, key), key)) + ": no map took the key"
            for line in _problem_lines(host):
                capture.add(line[2:], marked=True)
            now = time.monotonic()
            if now - state["drawn"] < 0.04:
                return
            state["drawn"] = now
            cols, rows = term.size()
            term.draw(frame(host, cols, rows, capture.take(), state["notice"]))

        host.loop.run_realtime(tick=tick, stop=lambda: state["quit"])
    finally:
        term.restore()
        capture.restore()
    return 0


def take_picture(host, capture):
    from hostsim import snapshot as pictures
    path = os.path.join(PICTURES, "screen-%s.png" % time.strftime("%Y%m%d-%H%M%S"))
    try:
        pictures.save(host, path)
        shown = os.path.relpath(path, REPO)
        capture.add("picture of the screens: %s" % (path if shown.startswith("..") else shown))
        for f in pictures.findings(host):
            capture.add("note: " + f)
    except Exception as e:
        capture.add("no picture: %s: %s" % (type(e).__name__, e), marked=True)


if __name__ == "__main__":
    sys.exit(main())
