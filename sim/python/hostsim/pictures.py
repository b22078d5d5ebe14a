"""Picture headers: a stand-in pixmap knows its file's path and pixel size, nothing more."""
import os
import struct
import zlib


class PicturePixmap:
    """What LoadPixmap, loadPNG and the picture decoder hand out."""

    def __init__(self, path, size, cached=False):
        self.path = path
        self.size = size
        self.cached = cached

    def width(self):
        return self.size[0]

    def height(self):
        return self.size[1]

    def __deref__(self):
        return self

    def __repr__(self):
        return f"<pixmap {os.path.basename(self.path)} {self.size[0]}x{self.size[1]}>"


def picture_size(path):
    """(width, height) from a PNG, JPEG, GIF or BMP header, or None."""
    try:
        with open(path, "rb") as f:
            head = f.read(32)
            if head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR":
                return struct.unpack(">II", head[16:24])
            if head[:6] in (b"GIF87a", b"GIF89a"):
                return struct.unpack("<HH", head[6:10])
            if head[:2] == b"BM" and len(head) >= 26:
                w, h = struct.unpack("<ii", head[18:26])
                return (w, abs(h))
            if head[:2] == b"\xff\xd8":
                return _jpeg_size(f)
    except OSError:
        return None
    return None


def _jpeg_size(f):
    f.seek(2)
    while True:
        b = f.read(1)
        while b and b != b"\xff":
            b = f.read(1)
        while b == b"\xff":
            b = f.read(1)
        if not b:
            return None
        marker = b[0]
        if marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7:
            continue
        seg = f.read(2)
        if len(seg) < 2:
            return None
        length = struct.unpack(">H", seg)[0]
        if marker in (0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF):
            data = f.read(5)
            if len(data) < 5:
                return None
            h, w = struct.unpack(">HH", data[1:5])
            return (w, h)
        f.seek(length - 2, 1)


def decode(path, cached=False):
    size = picture_size(path) if isinstance(path, str) else None
    if size is None:
        return None
    return PicturePixmap(path, tuple(size), cached)


# ---------------------------------------------------------------- fixture writers for tests

def _mkdirs(path):
    d = os.path.dirname(path)
    if d:
        os.makedirs(d, exist_ok=True)


def write_png(path, w, h):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + b"\x00\x00\x00" * w for _ in range(h))
    body = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    _mkdirs(path)
    with open(path, "wb") as f:
        f.write(body)
    return path


def write_gif(path, w, h):
    _mkdirs(path)
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HH", w, h) + b"\x00\x00\x00" + b";")
    return path


def write_bmp(path, w, h):
    _mkdirs(path)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54, 0, 0, 54)
                + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, 0, 0, 0, 0, 0))
    return path


def write_jpeg(path, w, h):
    _mkdirs(path)
    sof = b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, h, w, 1) + b"\x01\x11\x00"
    with open(path, "wb") as f:
        f.write(b"\xff\xd8" + b"\xff\xe0" + struct.pack(">H", 16) + b"JFIF\x00" + b"\x00" * 9
                + sof + b"\xff\xd9")
    return path
