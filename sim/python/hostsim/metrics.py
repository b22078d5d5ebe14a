"""Deterministic text metrics: every code point is half the font size wide (rounded up) and a
line is 6/5 of it high (rounded up)."""


def advance(font_size):
    return -(-font_size // 2)


def line_height(font_size):
    return -(-6 * font_size // 5)


def rows(text, font_size, width, wrap=True):
    """The text broken into display rows."""
    out = []
    n = max(1, width // advance(font_size)) if width else 0
    for line in text.split("\n"):
        if not wrap or not width:
            out.append(line)
            continue
        while len(line) > n:
            cut = line.rfind(" ", 0, n + 1)
            if cut <= 0 and line[:1] != " ":
                cut = -1
            if cut < 0:
                out.append(line[:n])
                line = line[n:]
            else:
                out.append(line[:cut])
                line = line[cut + 1:]
        out.append(line)
    return out


def text_size(text, font_size=20, width=0, wrap=True):
    """(width, height) in pixels that a label of that width gives the text."""
    if not text:
        return (0, 0)
    r = rows(text, font_size, width, wrap)
    return (advance(font_size) * max(len(x) for x in r), line_height(font_size) * len(r))
