"""What the receiver's text renderer makes of a text before it draws it, for the simulator's
frame and pictures and for the stand-in's text measures:

- a label colour code, a backslash, "c" and eight characters (AARRGGBB), is not drawn: the
  glyphs after it take that colour, to the end of the text. A digit counts its value, a-f and
  A-F their hex value, ":" to "?" the low four bits of their code (the older spelling, "?" is
  15), anything else 0. A "\\c" with fewer than eight characters left is drawn as it stands.
- the sandbox folder (KIV_ROOT, which stands for the receiver's "/") is left out of the paths in
  the text, so a path reads as the box path the receiver would show. Only a path's start is
  mapped: the folder at the start of the text or after a character that cannot be part of a
  path (a blank, a quote, a bracket, "=", ":" ...), and followed by "/" or the end of the path.
  The folder's text inside a longer path (a folder of that name made in the sandbox, or a root
  put in front of a path twice) stays as it is, so a path mapped twice shows the fault.

A drawn text carries each colour as one private-use character (zero width in the frame, see
`runs`); `plain` takes them out again.
"""
import re

from hostsim import core

# Colours of the drawn texts: U+F0000 + the colour's index in _COLOURS; U+100000 ends a colour
# run (the frame puts it at the end of a cut line).
_FIRST = 0xF0000
_LAST = 0xFFFFD
RESET = "\U00100000"
_COLOURS = []
_INDEX = {}
_MARKS = re.compile("[\U000F0000-\U000FFFFD\U00100000-\U0010FFFD]")


def _nibble(ch):
    c = ord(ch) & 0xFF
    if 0x30 <= c <= 0x39:
        return c - 0x30
    if 0x61 <= c <= 0x66:
        return c - 0x61 + 10
    if 0x41 <= c <= 0x46:
        return c - 0x41 + 10
    if 0x3A <= c <= 0x3F:
        return c & 0x0F
    return 0


def colour_value(code):
    """The ARGB value of the eight characters after "\\c", read as the host reads them (a NUL
    ends the reading early)."""
    value = 0
    for ch in code:
        if ch == "\0":
            break
        value = (value << 4) | _nibble(ch)
    return value


def mark(argb):
    """The character that stands for colour `argb` in a drawn text."""
    index = _INDEX.get(argb)
    if index is None:
        if len(_COLOURS) > _LAST - _FIRST:
            index = len(_COLOURS) - 1              # a run of that many colours: the last one again
        else:
            index = _INDEX[argb] = len(_COLOURS)
            _COLOURS.append(argb)
    return chr(_FIRST + index)


def colour_of(ch):
    """The ARGB value a colour character stands for; None for RESET and any other character."""
    n = ord(ch) - _FIRST
    return _COLOURS[n] if 0 <= n < len(_COLOURS) else None


def colours(text):
    """The text with its colour codes turned into colour characters. Characters of those
    private ranges that the text itself holds are drawn as "\ufffd", so no text can colour
    itself by them."""
    text = _MARKS.sub("\ufffd", text)
    out = []
    i = 0
    while True:
        at = text.find("\\c", i)
        if at < 0 or at + 10 > len(text):
            out.append(text[i:])
            return "".join(out)
        out.append(text[i:at])
        out.append(mark(colour_value(text[at + 2:at + 10])))
        i = at + 10


# A path starts at the start of the text or after a character that no path name goes on with.
_PATH_CHAR = r"[\w/.~+@%\-]"


def box_paths(text, root=None):
    """The text with the sandbox folder left out where a path starts with it."""
    root = printable(core.kiv_root() if root is None else root.rstrip("/"))
    if not root or root not in text:
        return text
    pattern = re.compile(r"(?<!%s)%s(?=/|$|[^\w.~+@%%\-])" % (_PATH_CHAR, re.escape(root)))
    return pattern.sub(lambda m: "" if text[m.end():m.end() + 1] == "/" else "/", text)


def printable(text):
    """A text as a terminal or a font can show it: bytes and a name that is not UTF-8 (kept with
    surrogate escapes) show replacement characters, as the receiver's text renderer does."""
    if isinstance(text, bytes):
        return text.decode("utf-8", "replace")
    text = "" if text is None else str(text)
    try:
        text.encode("utf-8")
        return text
    except UnicodeEncodeError:
        return text.encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def drawn(text):
    """What the receiver draws of a widget's text: printable, colour codes as colour
    characters, box paths."""
    return box_paths(colours(printable(text)))


def logged(text):
    """A line of the log as the simulator shows it: box paths; colour codes stay as printed."""
    return box_paths(_MARKS.sub("\ufffd", printable(text)))


def plain(text):
    """A drawn text without its colour characters."""
    return _MARKS.sub("", text)


def ended(text):
    """A drawn text whose colour, if it has one, ends with it (texts drawn side by side)."""
    return text + RESET if _MARKS.search(text) else text


def is_mark(ch):
    return _MARKS.match(ch) is not None


def has_marks(text):
    return _MARKS.search(text) is not None


def runs(text, colour=None):
    """[(piece, argb or None)] of a drawn line, starting in `colour` (the colour the lines
    before left on); None is the widget's own foreground."""
    out = []
    start = 0
    for m in _MARKS.finditer(text):
        if m.start() > start:
            out.append((text[start:m.start()], colour))
        colour = colour_of(m.group())
        start = m.end()
    if start < len(text) or not out:
        out.append((text[start:], colour))
    return out


def last_colour(text, colour=None):
    """The colour in effect at the end of a drawn line that starts in `colour`."""
    for m in _MARKS.finditer(text):
        colour = colour_of(m.group())
    return colour


def carry(lines):
    """The display lines of one text, each one after the first starting with the colour the
    lines before it left on (the host's colour holds to the end of the text)."""
    out = []
    colour = None
    for line in lines:
        out.append(line if colour is None else mark(colour) + line)
        colour = last_colour(line, colour)
    return out
