"""Pictures: a stand-in pixmap knows its file's path, format and pixel size. Files are read
with the real image library (Debian's python3-pil), as the receiver's decoders would read them.
"""
import os

from PIL import Image, UnidentifiedImageError

# The formats each host loader takes; the picture decoder (ePicLoad) takes them all. A camera's
# JPEG that holds a second picture reads as "MPO"; the host's JPEG decoder shows its first.
PNG = ("PNG",)
JPEG = ("JPEG", "MPO")
ANY = ("PNG", "JPEG", "MPO", "GIF", "BMP")


class PicturePixmap:
    """What LoadPixmap, loadPNG and the picture decoder hand out."""

    def __init__(self, path, size, cached=False, fmt=None):
        self.path = path
        self.size = size
        self.cached = cached
        self.format = fmt

    def width(self):
        return self.size[0]

    def height(self):
        return self.size[1]

    def __deref__(self):
        return self

    def __repr__(self):
        return f"<pixmap {os.path.basename(self.path)} {self.size[0]}x{self.size[1]}>"


def identify(path):
    """(format, (width, height)) of a picture file, or None when it is missing or unreadable."""
    if not isinstance(path, str):
        return None
    try:
        with Image.open(path) as im:
            im.verify()
            return im.format, tuple(im.size)
    except (OSError, UnidentifiedImageError, SyntaxError, ValueError):
        return None


def picture_size(path):
    found = identify(path)
    return found[1] if found else None


def decode(path, cached=False, formats=ANY):
    found = identify(path)
    if found is None or found[0] not in formats:
        return None
    return PicturePixmap(path, found[1], cached, found[0])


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
