#!/usr/bin/env python3
"""Draws the player's pictures (message icons, spinner frames, background, no-cover picture,
button bar, seek-bar cursor) and makes the broadcast-error clip with ffmpeg.

Run once when the look changes; the results are committed under data/Tools/KIVplayer/.
"""
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import disc, error, information, png, question  # noqa: E402

PLAYER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Tools", "KIVplayer")
SKIN = os.path.join(PLAYER, "skin")
CORVEL = os.path.join(SKIN, "corvel", "images")
FRAMES = 23


def spinner(size, frame):
    r = size / 2.0

    def pixel(x, y):
        dx, dy = x + 0.5 - r, y + 0.5 - r
        for k in range(FRAMES):
            a = 2 * math.pi * k / FRAMES - math.pi / 2
            cx, cy = 0.72 * r * math.cos(a), 0.72 * r * math.sin(a)
            if math.hypot(dx - cx, dy - cy) < r * 0.09:
                age = (frame - 1 - k) % FRAMES
                return (235, 200, 60, max(30, 255 - age * 11))
        return (0, 0, 0, 0)
    return pixel


def gradient(w, h, top, bottom):
    def pixel(x, y):
        t = y / max(1, h - 1)
        return tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (235,)
    return pixel


def nocover(w, h):
    def pixel(x, y):
        frame = x < 4 or y < 4 or x >= w - 4 or y >= h - 4
        reel = math.hypot(x - w / 2, y - h / 2)
        if frame or 50 < reel < 60 or reel < 10:
            return (150, 150, 160, 255)
        return (40, 40, 48, 255)
    return pixel


def button(glyph):
    def pixel(x, y):
        u, v = (x - 32) / 32.0, (y - 32) / 32.0
        if glyph(u, v):
            return (240, 240, 240, 255)
        if math.hypot(u, v) < 0.95:
            return (60, 60, 70, 220)
        return (0, 0, 0, 0)
    return pixel


def bookmark(u, v):
    """A ribbon with a notch at its foot."""
    return abs(u) < 0.3 and -0.45 < v < 0.45 - (0.3 - abs(u))


# The button bar, in the order of the player's captions: button N shows the picture of caption N.
BUTTONS = {
    "Play": lambda u, v: u > -0.3 and abs(v) < 0.45 - 0.45 * (u + 0.3) / 0.8,
    "Pause": lambda u, v: abs(v) < 0.4 and (0.1 < abs(u) < 0.3),
    "Stop": lambda u, v: abs(u) < 0.35 and abs(v) < 0.35,
    "Information's": information,
    "Bookmarks": bookmark,
    "Subtitles/Audio": lambda u, v: abs(u) < 0.5 and (abs(v - 0.1) < 0.06 or abs(v - 0.3) < 0.06),
    "Settings": lambda u, v: abs(u) < 0.45 and min(abs(v + 0.25), abs(v), abs(v - 0.25)) < 0.06,
}


def draw_buttons(buttons):
    for i, glyph in enumerate(BUTTONS.values(), 1):
        png(os.path.join(buttons, "button%d.png" % i), 64, 64, button(glyph))


def clip(path):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", "smptebars=size=320x180:rate=25:duration=3",
                    "-f", "lavfi", "-i", "sine=frequency=1000:duration=3",
                    "-vf", "drawbox=y=70:w=iw:h=40:color=black@0.8:t=fill",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryslow", "-crf", "40",
                    "-c:a", "aac", "-b:a", "32k", "-shortest", "-movflags", "+faststart", "--", path],
                   check=True)


def main():
    message = os.path.join(CORVEL, "message")
    buttons = os.path.join(CORVEL, "buttons")
    for folder in (message, buttons):
        os.makedirs(folder, exist_ok=True)
    icons = {"question": ((40, 110, 200), question),
             "information": ((40, 160, 80), information),
             "error": ((200, 40, 40), error)}
    for name, (colour, glyph) in icons.items():
        png(os.path.join(message, name + ".png"), 96, 96, disc(96, colour, glyph))
        png(os.path.join(message, name + "2.png"), 64, 64, disc(64, colour, glyph))
    for n in range(1, FRAMES + 1):
        png(os.path.join(message, "wait%d.png" % n), 96, 96, spinner(96, n))
    png(os.path.join(message, "background.png"), 64, 64, gradient(64, 64, (30, 40, 70), (10, 10, 20)))
    png(os.path.join(message, "red.png"), 8, 8, lambda x, y: (150, 20, 20, 230))
    png(os.path.join(message, "grey.png"), 8, 8, lambda x, y: (30, 30, 36, 230))
    draw_buttons(buttons)
    png(os.path.join(buttons, "marker.png"), 80, 80,
        lambda x, y: (235, 200, 60, 255) if x < 4 or y < 4 or x > 75 or y > 75 else (0, 0, 0, 0))
    png(os.path.join(CORVEL, "seekbar_cursor.png"), 6, 30, lambda x, y: (235, 200, 60, 255))
    png(os.path.join(CORVEL, "seekbar_bar.png"), 8, 8, lambda x, y: (90, 90, 100, 200))
    png(os.path.join(SKIN, "nocover.png"), 200, 300, nocover(200, 300))
    clip(os.path.join(SKIN, "broadcast_error.mp4"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
