#!/usr/bin/env python3
"""Draws the track menu's pictures: the page-switch arrows and the four colour-key marks beside
the first settings rows. Run once when the look changes; the results are committed under
data/Tools/KIVplayer/skin/corvel/images/tracks/."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import arrow, png  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Tools", "KIVplayer", "skin",
                   "corvel", "images", "tracks")
KEYS = {"red": (200, 40, 40), "green": (40, 170, 60), "yellow": (230, 200, 40), "blue": (40, 90, 210)}


def key_mark(w, h, colour):
    """A rounded bar of the key's colour."""
    r = h / 2.0

    def pixel(x, y):
        cx = min(max(x + 0.5, r), w - r)
        if (x + 0.5 - cx) ** 2 + (y + 0.5 - r) ** 2 > r * r:
            return (0, 0, 0, 0)
        return colour + (255,)
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "arrow_left.png"), 40, 40, arrow(40, 40, True))
    png(os.path.join(OUT, "arrow_right.png"), 40, 40, arrow(40, 40, False))
    for name, colour in KEYS.items():
        png(os.path.join(OUT, "key_%s.png" % name), 12, 40, key_mark(12, 40, colour))
    return 0


if __name__ == "__main__":
    sys.exit(main())
