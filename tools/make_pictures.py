#!/usr/bin/env python3
"""Draws the message dialog's pictures (icons, spinner frames, backgrounds), the image viewer's
(arrows, blank picture) and the control panel's row pictures as PNG files.

Run once when the look changes; the results are committed under data/.
"""
import math
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Plugins",
                   "SystemPlugins", "FileManagerKIV", "skin", "images", "message")
TM_PICS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Plugins",
                       "Extensions", "tManager", "pics")


def png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def disc(size, colour, glyph):
    r = size / 2.0
    def pixel(x, y):
        dx, dy = x + 0.5 - r, y + 0.5 - r
        d = math.hypot(dx, dy)
        if d > r - 1:
            return (0, 0, 0, 0)
        if glyph(dx / r, dy / r):
            return (255, 255, 255, 255)
        return colour + (255,)
    return pixel


def question(u, v):
    ring = 0.18 < math.hypot(u, v + 0.25) < 0.36 and (v < -0.2 or u > 0)
    stem = abs(u) < 0.09 and -0.05 < v < 0.25
    dot = math.hypot(u, v - 0.45) < 0.1
    return ring or stem or dot


def information(u, v):
    return (abs(u) < 0.1 and -0.1 < v < 0.55) or math.hypot(u, v + 0.4) < 0.12


def error(u, v):
    return (abs(u - v) < 0.14 or abs(u + v) < 0.14) and abs(u) < 0.45 and abs(v) < 0.45


def spinner(size, frame):
    r = size / 2.0
    def pixel(x, y):
        dx, dy = x + 0.5 - r, y + 0.5 - r
        for k in range(14):
            a = 2 * math.pi * k / 14 - math.pi / 2
            cx, cy = 0.7 * r * math.cos(a), 0.7 * r * math.sin(a)
            if math.hypot(dx - cx, dy - cy) < r * 0.14:
                age = (frame - 1 - k) % 14
                alpha = max(40, 255 - age * 18)
                return (230, 230, 230, alpha)
        return (0, 0, 0, 0)
    return pixel


IMAGES = os.path.join(OUT, "..")


def arrow(w, h, pointing_left):
    """A white chevron on a dark translucent disc's worth of shadow."""
    def pixel(x, y):
        u = (x + 0.5) / w
        v = (y + 0.5) / h
        if pointing_left:
            u = 1.0 - u
        # two strokes meeting at the tip on the right
        d = abs(abs(v - 0.5) - (0.72 - u) * 0.95)
        if 0.2 < u < 0.8 and d < 0.09:
            return (255, 255, 255, 235)
        if 0.15 < u < 0.85 and d < 0.15:
            return (0, 0, 0, 120)
        return (0, 0, 0, 0)
    return pixel


def viewer_pictures():
    png(os.path.join(IMAGES, "left_arrow.png"), 60, 80, arrow(60, 80, True))
    png(os.path.join(IMAGES, "right_arrow.png"), 60, 80, arrow(60, 80, False))
    # stands in for a picture the host cannot load: dark grey, a lighter frame
    def blank(x, y):
        edge = x < 4 or y < 4 or x >= 316 or y >= 236
        return (90, 90, 96, 255) if edge else (40, 40, 44, 255)
    png(os.path.join(IMAGES, "blank.png"), 320, 240, blank)


def chip(size):
    """A softcam chip: a dark square body with pins on every side."""
    def pixel(x, y):
        lo, hi = size * 0.25, size * 0.75
        if lo <= x < hi and lo <= y < hi:
            return (40, 40, 48, 255)
        pin = int((x if lo <= x < hi else y) - lo) % 6 < 3
        near = (lo - size * 0.12 <= x < hi + size * 0.12) and (lo - size * 0.12 <= y < hi + size * 0.12)
        if near and pin and ((lo <= x < hi) != (lo <= y < hi)):
            return (200, 170, 60, 255)
        return (0, 0, 0, 0)
    return pixel


def gear(size):
    r = size / 2.0
    def pixel(x, y):
        dx, dy = x + 0.5 - r, y + 0.5 - r
        d = math.hypot(dx, dy)
        teeth = 0.78 + 0.14 * (math.cos(8 * math.atan2(dy, dx)) > 0)
        if d < r * 0.28 or d > r * teeth:
            return (0, 0, 0, 0)
        return (120, 160, 210, 255)
    return pixel


def panel_pictures():
    os.makedirs(os.path.join(TM_PICS, "fhd"), exist_ok=True)
    png(os.path.join(TM_PICS, "chip.png"), 48, 48, chip(48))
    png(os.path.join(TM_PICS, "fhd", "syssetup.png"), 96, 96, gear(96))


def main():
    os.makedirs(OUT, exist_ok=True)
    icons = {"question": ((40, 110, 200), question),
             "information": ((40, 160, 80), information),
             "error": ((200, 40, 40), error)}
    for name, (colour, glyph) in icons.items():
        png(os.path.join(OUT, name + ".png"), 96, 96, disc(96, colour, glyph))
        png(os.path.join(OUT, name + "2.png"), 64, 64, disc(64, colour, glyph))
    for n in range(1, 15):
        png(os.path.join(OUT, "wait%d.png" % n), 96, 96, spinner(96, n))
    png(os.path.join(OUT, "red.png"), 8, 8, lambda x, y: (150, 20, 20, 230))
    png(os.path.join(OUT, "grey.png"), 8, 8, lambda x, y: (30, 30, 36, 230))
    viewer_pictures()
    panel_pictures()
    return 0


if __name__ == "__main__":
    sys.exit(main())
