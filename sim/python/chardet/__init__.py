"""Stand-in for the character-set detector of the receiver's interpreter (python3-chardet there).

`detect(data)` answers like the real one for what the text viewer meets: None for no bytes,
ASCII, UTF-8 (with or without its mark), UTF-16 by its mark, and a single-byte Latin encoding
for anything else.
"""


def detect(byte_str):
    data = bytes(byte_str)
    if not data:
        return {"encoding": None, "confidence": 0.0, "language": None}
    if data.startswith(b"\xef\xbb\xbf"):
        return {"encoding": "UTF-8-SIG", "confidence": 1.0, "language": ""}
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        return {"encoding": "UTF-16", "confidence": 1.0, "language": ""}
    try:
        data.decode("ascii")
        return {"encoding": "ascii", "confidence": 1.0, "language": ""}
    except UnicodeDecodeError:
        pass
    try:
        data.decode("utf-8")
        return {"encoding": "utf-8", "confidence": 0.99, "language": ""}
    except UnicodeDecodeError:
        return {"encoding": "ISO-8859-1", "confidence": 0.73, "language": ""}
