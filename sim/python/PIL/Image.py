"""`PIL.Image` stand-in: open a picture file and report its format and pixel size."""
import builtins as _builtins
import struct


class UnidentifiedImageError(OSError):
    pass


class Image:
    def __init__(self, filename, fmt, size):
        self.filename = filename
        self.format = fmt
        self.size = size
        self.width, self.height = size
        self.mode = "RGB"

    def close(self):
        pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def _jpeg_size(f):
    f.seek(2)
    while True:
        marker = f.read(2)
        if len(marker) < 2 or marker[0] != 0xFF:
            return None
        kind = marker[1]
        if kind in (0xD8, 0x01) or 0xD0 <= kind <= 0xD7:
            continue
        length = f.read(2)
        if len(length) < 2:
            return None
        (n,) = struct.unpack(">H", length)
        if 0xC0 <= kind <= 0xCF and kind not in (0xC4, 0xC8, 0xCC):
            data = f.read(5)
            if len(data) < 5:
                return None
            h, w = struct.unpack(">HH", data[1:5])
            return (w, h)
        f.seek(n - 2, 1)


def open(fp, mode="r", formats=None):  # noqa: A001 - the library's own name
    with _builtins.open(fp, "rb") as f:
        head = f.read(32)
        if head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR":
            return Image(fp, "PNG", struct.unpack(">II", head[16:24]))
        if head[:6] in (b"GIF87a", b"GIF89a"):
            return Image(fp, "GIF", struct.unpack("<HH", head[6:10]))
        if head[:2] == b"BM" and len(head) >= 26:
            w, h = struct.unpack("<ii", head[18:26])
            return Image(fp, "BMP", (w, abs(h)))
        if head[:2] == b"\xff\xd8":
            size = _jpeg_size(f)
            if size:
                return Image(fp, "JPEG", size)
    raise UnidentifiedImageError(f"cannot identify image file {fp!r}")
