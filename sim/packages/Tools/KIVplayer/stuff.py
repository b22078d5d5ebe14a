"""The player package's utility module (stand-in): JSON settings, the resume-points store, the
reachability and stream checks and the WebVTT converter.

Points store: one JSON object with one record per title (the master key), each with "last
position", "percent" and "bookmarks". Box paths are mapped under KIV_ROOT. A write replaces the
file atomically (a temporary file in the same folder renamed over it); a document that cannot be
read as a JSON object is kept aside as "<file>.bak" before a fresh one is written; the records
of other titles are never lost. Tests script: `write_fail` (a text: the next writes fail with it),
`internet` (what haveInternet answers), `alive` (address -> answer of isFileAliveRequests for
addresses that are not on 127.0.0.1).
"""
import json
import os
import re
import tempfile
import urllib.error
import urllib.parse
import urllib.request

from ._outside import record, reset_with_host

write_fail = None
internet = False
alive = {}


@reset_with_host
def _reset():
    global write_fail, internet
    write_fail = None
    internet = False
    alive.clear()


def _map(path):
    root = os.environ.get("KIV_ROOT", "").rstrip("/")
    return root + path if path.startswith("/") and root and not path.startswith(root + "/") else path


def simpleJsonReadValue(path, key):
    """The whole object of a JSON file for the key "dajSVE", else the value under `key`; a missing
    file, a document that does not parse or a missing key raises."""
    with open(path) as f:
        data = json.load(f)
    if key == "dajSVE":
        return data
    return data[key]


# ---------------------------------------------------------------- resume points

def _load(real):
    """The document, or None when the file holds something that is no JSON object."""
    try:
        with open(real, encoding="utf-8") as f:
            data = json.load(f)
    except FileNotFoundError:
        return {}
    except (OSError, ValueError):
        return None
    return data if isinstance(data, dict) else None


def nestedJsonConfigRead(path, master_key=None):
    """The title's record (a dict), or "" when there is none or the file cannot be read."""
    record("stuff", "nestedJsonConfigRead", path=path, master_key=master_key)
    data = _load(_map(path))
    if not data:
        return ""
    value = data.get(master_key, "")
    return value if isinstance(value, dict) else ""


def nestedJsonConfigWrite(path, master_key=None, lastPlayedPosition=None, percent=None, saveUserPosition=None):
    """Writes one title's record: True, or a text that says why it could not."""
    record("stuff", "nestedJsonConfigWrite", path=path, master_key=master_key,
           lastPlayedPosition=lastPlayedPosition, percent=percent, saveUserPosition=saveUserPosition)
    if write_fail is not None:
        return write_fail
    real = _map(path)
    try:
        folder = os.path.dirname(real) or "."
        os.makedirs(folder, exist_ok=True)
        data = _load(real)
        if data is None:
            os.replace(real, real + ".bak")
            data = {}
        entry = data.get(master_key)
        if not isinstance(entry, dict):
            entry = {}
        entry["last position"] = lastPlayedPosition
        entry["percent"] = percent
        marks = entry.get("bookmarks")
        if not isinstance(marks, list):
            marks = []
        if saveUserPosition == "[]":
            marks = []
        elif saveUserPosition != "no":
            marks.append(saveUserPosition)
        entry["bookmarks"] = marks
        data[master_key] = entry
        fd, tmp = tempfile.mkstemp(prefix=".points-", dir=folder)
        try:
            with os.fdopen(fd, "w", encoding="utf-8") as f:
                json.dump(data, f, indent=2, ensure_ascii=False)
                f.flush()
                os.fsync(f.fileno())
            os.replace(tmp, real)
        except BaseException:
            os.unlink(tmp)
            raise
    except (OSError, TypeError, ValueError) as e:
        return "%s: %s" % (type(e).__name__, e)
    return True


# ---------------------------------------------------------------- the outside world

def haveInternet(address, timeout=1):
    record("stuff", "haveInternet", address=address, timeout=timeout)
    return internet


def isFileAliveRequests(source, timeout=3, stream=True, allow_redirects=True, verify=False, debug=False):
    """An existing local file answers; an address on 127.0.0.1 is asked for real (the tests'
    own servers); any other address answers as `alive` says (False by default)."""
    record("stuff", "isFileAliveRequests", source=source, timeout=timeout)
    text = str(source)
    url = urllib.parse.urlsplit(text)
    if url.scheme in ("http", "https"):
        if url.hostname == "127.0.0.1":
            try:
                with urllib.request.urlopen(text, timeout=float(timeout)) as r:
                    return 200 <= r.status < 400
            except (urllib.error.URLError, OSError, ValueError):
                return False
        return bool(alive.get(text, False))
    if "://" in text:
        return bool(alive.get(text, False))
    return os.path.exists(text)


# ---------------------------------------------------------------- WebVTT

_CUE_TIME = re.compile(r"(\d+:)?(\d{2}):(\d{2})\.(\d{3})")


def _srt_time(m):
    hours = (m.group(1) or "00:").rstrip(":")
    return "%02d:%s:%s,%s" % (int(hours), m.group(2), m.group(3), m.group(4))


def vtt_to_srt(path):
    """Writes <path without extension>.srt beside a WebVTT file: numbered cues, times with a comma."""
    record("stuff", "vtt_to_srt", path=path)
    with open(path, encoding="utf-8", errors="replace") as f:
        blocks = re.split(r"\n\s*\n", f.read().replace("\r\n", "\n"))
    cues = []
    for block in blocks:
        lines = [ln for ln in block.strip("\n").split("\n") if ln.strip()]
        timing = next((i for i, ln in enumerate(lines) if "-->" in ln), None)
        if timing is None:
            continue
        start, _, end = lines[timing].partition("-->")
        start_m, end_m = _CUE_TIME.search(start), _CUE_TIME.search(end)
        if not start_m or not end_m:
            continue
        cues.append("%d\n%s --> %s\n%s\n" % (len(cues) + 1, _srt_time(start_m), _srt_time(end_m),
                                             "\n".join(lines[timing + 1:])))
    out = os.path.splitext(path)[0] + ".srt"
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(cues))
    return out
