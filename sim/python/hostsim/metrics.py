"""Deterministic text metrics: every code point is half the font size wide (rounded up) and a
line is 6/5 of it high (rounded up). They measure what the receiver draws of a text
(hostsim.rendering: box paths, colour codes that take no room); `rows` takes a drawn text."""
from hostsim import rendering


def advance(font_size):
    return -(-font_size // 2)


def line_height(font_size):
    return -(-6 * font_size // 5)


def _limit(line, n):
    """Index of the first character past `n` columns (colour characters take none)."""
    # the console appends thousands of lines: most hold no colour at all
    if len(line) <= n:
        return len(line)
    if not rendering.has_marks(line):
        return n
    used = 0
    for i, ch in enumerate(line):
        if not rendering.is_mark(ch):
            used += 1
            if used > n:
                return i
    return len(line)


def rows(text, font_size, width, wrap=True):
    """The drawn text broken into display rows."""
    out = []
    n = max(1, width // advance(font_size)) if width else 0
    for line in text.split("\n"):
        if not wrap or not width:
            out.append(line)
            continue
        while True:
            limit = _limit(line, n)
            if limit >= len(line):
                break
            cut = line.rfind(" ", 0, limit + 1)
            if cut <= 0 and line[:1] != " ":
                cut = -1
            if cut < 0:
                out.append(line[:limit])
                line = line[limit:]
            else:
                out.append(line[:cut])
                line = line[cut + 1:]
        out.append(line)
    return out


def text_size(text, font_size=20, width=0, wrap=True):
    """(width, height) in pixels that a label of that width gives the text."""
    text = rendering.drawn(text)
    if not rendering.plain(text):
        return (0, 0)
    r = rows(text, font_size, width, wrap)
    return (advance(font_size) * max(len(rendering.plain(x)) for x in r), line_height(font_size) * len(r))
