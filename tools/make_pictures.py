#!/usr/bin/env python3
"""Draws the message dialog's pictures (icons, spinner frames, backgrounds), the image viewer's
(arrows, blank picture) and the control panel's (row pictures, scroll arrows, focus marker) as PNG
files.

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


def key_bar(w, h, colour):
    """A coloured key's bar: the colour with rounded ends."""
    r = h / 2.0
    def pixel(x, y):
        cx = min(max(x + 0.5, r), w - r)
        if math.hypot(x + 0.5 - cx, y + 0.5 - r) > r:
            return (0, 0, 0, 0)
        return colour + (255,)
    return pixel


def panel_pictures():
    os.makedirs(os.path.join(TM_PICS, "fhd"), exist_ok=True)
    png(os.path.join(TM_PICS, "chip.png"), 48, 48, chip(48))
    png(os.path.join(TM_PICS, "fhd", "syssetup.png"), 96, 96, gear(96))
    # the panel's tools carry their own pictures: no skin needs to have them
    png(os.path.join(TM_PICS, "input_question.png"), 53, 53, disc(53, (40, 110, 200), question))
    png(os.path.join(TM_PICS, "jb_small.png"), 150, 150, disc(150, (40, 140, 120), circling))
    png(os.path.join(TM_PICS, "key_red.png"), 140, 40, key_bar(140, 40, (160, 24, 24)))
    png(os.path.join(TM_PICS, "key_green.png"), 140, 40, key_bar(140, 40, (30, 130, 40)))


def bars(u, v):
    return abs(u) < 0.5 and any(abs(v - k) < 0.08 for k in (-0.3, 0.0, 0.3))


def arrow_down(u, v):
    return (abs(u) < 0.1 and -0.5 < v < 0.15) or (0.05 < v < 0.5 and abs(u) < (0.5 - v))


def arrow_up(u, v):
    return arrow_down(u, -v)


def plus(u, v):
    return (abs(u) < 0.1 and abs(v) < 0.45) or (abs(v) < 0.1 and abs(u) < 0.45)


def minus(u, v):
    return abs(v) < 0.1 and abs(u) < 0.45


def ring(u, v):
    return 0.22 < math.hypot(u, v) < 0.4


def cog(u, v):
    d = math.hypot(u, v)
    teeth = 0.42 + 0.1 * (math.cos(8 * math.atan2(v, u)) > 0)
    return 0.15 < d < teeth


def circling(u, v):
    a = math.atan2(v, u)
    return 0.28 < math.hypot(u, v) < 0.42 and not (-0.6 < a < 0.2) or (0.2 < u < 0.5 and -0.25 < v < 0.05 and u - 0.2 > v + 0.25)


def box(u, v):
    inside = abs(u) < 0.42 and abs(v) < 0.38
    return inside and (abs(u) > 0.32 or abs(v) > 0.28 or abs(v + 0.05) < 0.05)


def bolt(u, v):
    return (abs(u + v * 0.6 - 0.05) < 0.12 and -0.5 < v < 0.05) or (abs(u + v * 0.6 + 0.05) < 0.12 and -0.05 < v < 0.5)


def disk(u, v):
    return abs(u) < 0.45 and abs(v) < 0.3 and not (abs(u) < 0.35 and abs(v) < 0.2) or math.hypot(u - 0.25, v) < 0.08


def screen(u, v):
    frame = abs(u) < 0.5 and -0.4 < v < 0.2 and not (abs(u) < 0.4 and -0.3 < v < 0.1)
    stand = (abs(u) < 0.08 and 0.2 <= v < 0.35) or (abs(u) < 0.3 and 0.35 <= v < 0.45)
    return frame or stand


def nodes(u, v):
    dots = [(0.0, -0.35), (-0.35, 0.3), (0.35, 0.3)]
    if any(math.hypot(u - x, v - y) < 0.14 for x, y in dots):
        return True
    return (abs(u) < 0.06 and -0.35 < v < 0.1) or (abs(v - 0.1) < 0.06 and abs(u) < 0.35) or \
        (abs(u) > 0.29 and abs(u) < 0.41 and 0.1 < v < 0.3)


def keys(u, v):
    if not (abs(u) < 0.5 and abs(v) < 0.32):
        return False
    return (int((u + 0.5) * 10) % 2 == 0) and (int((v + 0.32) * 10) % 2 == 0)


def remote(u, v):
    body = abs(u) < 0.2 and abs(v) < 0.5 and not (abs(u) < 0.12 and abs(v) < 0.42)
    buttons = any(math.hypot(u, v - y) < 0.06 for y in (-0.25, 0.0, 0.25))
    return body or buttons


def folder(u, v):
    return (abs(u) < 0.45 and -0.2 < v < 0.35) or (-0.45 < u < 0.0 and -0.3 < v <= -0.2)


def plug(u, v):
    return (abs(u) < 0.3 and -0.1 < v < 0.25) or (abs(abs(u) - 0.15) < 0.06 and -0.45 < v <= -0.1) or \
        (abs(u) < 0.07 and 0.25 <= v < 0.5)


def chevron(w, h, pointing_up):
    def pixel(x, y):
        u = (x + 0.5) / w - 0.5
        v = (y + 0.5) / h - 0.5
        if pointing_up:
            v = -v
        if abs(v - (0.18 - abs(u) * 0.8)) < 0.1 and abs(u) < 0.4:
            return (255, 191, 0, 255)
        return (0, 0, 0, 0)
    return pixel


# The control panel's row pictures: a coloured disc with a white sign for each kind of row.
PANEL_ICONS = {
    "sw.png": ((60, 110, 190), box),
    "ID_backup.png": ((40, 140, 90), arrow_down),
    "ID_box.png": ((150, 100, 50), box),
    "ID_delete.png": ((200, 40, 40), error),
    "ID_devicemanager.png": ((90, 90, 110), disk),
    "ID_extenseionmanagment.png": ((120, 70, 170), plug),
    "ID_flash.png": ((210, 150, 20), bolt),
    "ID_hddInitialization.png": ((110, 60, 60), disk),
    "ID_info.png": ((40, 110, 200), information),
    "ID_keyboard.png": ((70, 70, 90), keys),
    "ID_mountmanager.png": ((80, 130, 90), folder),
    "ID_network.png": ((30, 130, 160), nodes),
    "ID_networkmountssetup.png": ((30, 100, 130), folder),
    "ID_osdgui.png": ((100, 60, 150), screen),
    "ID_packetmanagment.png": ((130, 90, 40), box),
    "ID_pluginlist.png": ((60, 120, 170), bars),
    "ID_plugins.png": ((90, 60, 170), plug),
    "ID_pluginsdownload.png": ((40, 140, 90), plus),
    "ID_pluginsremove.png": ((200, 80, 30), error),
    "ID_pluginsuninstall.png": ((170, 60, 60), minus),
    "ID_remote.png": ((60, 60, 80), remote),
    "ID_restart.png": ((40, 140, 120), circling),
    "ID_restorebackup.png": ((40, 120, 160), arrow_up),
    "ID_settings.png": ((100, 100, 110), cog),
    "ID_swupdate.png": ((40, 150, 80), arrow_up),
    "ID_videooutput.png": ((150, 50, 110), screen),
}


def panel_row_pictures():
    os.makedirs(TM_PICS, exist_ok=True)
    for name, (colour, glyph) in PANEL_ICONS.items():
        png(os.path.join(TM_PICS, name), 48, 48, disc(48, colour, glyph))
    png(os.path.join(TM_PICS, "blank.png"), 48, 48, lambda x, y: (0, 0, 0, 0))
    png(os.path.join(TM_PICS, "up.png"), 40, 40, chevron(40, 40, True))
    png(os.path.join(TM_PICS, "down.png"), 40, 40, chevron(40, 40, False))
    # the focus marker beside the focused list
    png(os.path.join(TM_PICS, "focus_bar.png"), 8, 64, lambda x, y: (255, 191, 0, 230))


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
    panel_row_pictures()
    return 0


if __name__ == "__main__":
    sys.exit(main())
