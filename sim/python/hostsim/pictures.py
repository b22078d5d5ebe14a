"""Pictures: a stand-in pixmap knows its file's path, format and pixel size. Files are read
with the real image library (Debian's python3-pil), as the receiver's decoders would read them.
"""
import io
import os

from PIL import Image, UnidentifiedImageError

# The receiver's decoders are in place from its start: the library's first look at a file, which
# imports its common format plugins, is no cost of the first screen that shows a picture.
Image.preinit()

# The formats each host loader takes; the picture decoder (ePicLoad) takes them all. A camera's
# JPEG that holds a second picture reads as "MPO"; the host's JPEG decoder shows its first.
PNG = ("PNG",)
JPEG = ("JPEG", "MPO")
ANY = ("PNG", "JPEG", "MPO", "GIF", "BMP")


class PicturePixmap:
    """What LoadPixmap, loadPNG and the picture decoder hand out. A decoded pixmap has the size
    the decoder was set up for: the file's picture fills `placed` (x, y, w, h) in it, the rest is
    the decoder's `background` colour. As on the receiver, a pixmap holds its picture once loaded
    (`data`, the file's bytes then): the file may change or go, or its name (an fd path) stand
    for another file later."""

    def __init__(self, path, size, cached=False, fmt=None, placed=None, background=None, data=None):
        self.path = path
        self.size = size
        self.cached = cached
        self.format = fmt
        self.placed = placed if placed is not None else (0, 0) + tuple(size)
        self.background = background
        self.data = data

    def width(self):
        return self.size[0]

    def height(self):
        return self.size[1]

    def __deref__(self):
        return self

    def __repr__(self):
        return f"<pixmap {os.path.basename(self.path)} {self.size[0]}x{self.size[1]}>"


def _read(path):
    """(format, (width, height), bytes) of a picture file, or None when it is missing or
    unreadable."""
    if not isinstance(path, str):
        return None
    try:
        with open(path, "rb") as f:
            data = f.read()
        with Image.open(io.BytesIO(data)) as im:
            im.verify()
            return im.format, tuple(im.size), data
    except (OSError, UnidentifiedImageError, SyntaxError, ValueError):
        return None


def identify(path):
    """(format, (width, height)) of a picture file, or None when it is missing or unreadable."""
    found = _read(path)
    return found[:2] if found else None


def picture_size(path):
    found = identify(path)
    return found[1] if found else None


def decode(path, cached=False, formats=ANY):
    found = _read(path)
    if found is None or found[0] not in formats:
        return None
    return PicturePixmap(path, found[1], cached, found[0], data=found[2])


def fitted(width, height, box_width, box_height, aspect):
    """(x, y, w, h) of a width x height picture in the decoder's box, as the receiver's decoder
    places it: scaled up or down until it meets the box's edges, its shape kept (`aspect`, the
    pixel shape sc0 / sc1 of its set-up, corrects the height), centred; an aspect near 0 fills the
    box whatever the picture's shape."""
    if -0.1 < aspect < 0.1:
        return 0, 0, box_width, box_height
    if aspect * height * box_width / width <= box_height:
        w, h = box_width, int(aspect * height * box_width / width)
    else:
        w, h = int(width * box_height / (aspect * height)), box_height
    return (box_width - w) // 2, (box_height - h) // 2, w, h


def decode_into(path, box_width, box_height, aspect, background):
    """The decoder's result: a box_width x box_height pixmap holding the file's picture fitted
    into it, or None for a file it cannot read."""
    found = _read(path)
    if found is None:
        return None
    (w, h) = found[1]
    placed = fitted(w, h, box_width, box_height, aspect)
    return PicturePixmap(path, (box_width, box_height), False, found[0], placed, background, found[2])


# ---------------------------------------------------------------- fixture writers for tests

def _write(path, w, h, fmt):
    d = os.path.dirname(path)
    if d:
        os.makedirs(d, exist_ok=True)
    Image.new("RGB", (w, h), (10, 20, 30)).save(path, fmt)
    return path


def write_png(path, w, h):
    return _write(path, w, h, "PNG")


def write_gif(path, w, h):
    return _write(path, w, h, "GIF")


def write_bmp(path, w, h):
    return _write(path, w, h, "BMP")


def write_jpeg(path, w, h):
    return _write(path, w, h, "JPEG")
