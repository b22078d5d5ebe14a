"""The player package's release-name parser (stand-in): a file name such as
"The.Film.2019.1080p.BluRay.mkv" or "Show.S01E02.720p.mkv" gives a dict with "title" (the text
before the first year, SxxEyy or quality token, with "." and "_" as blanks), "season" and
"episode" (integers) and "year" (an integer), each only when found."""
import re

_EPISODE = re.compile(r"\b[Ss](\d{1,3})[Ee](\d{1,4})\b")
_YEAR = re.compile(r"(?<!\d)(19\d\d|20\d\d)(?!\d)")
_QUALITY = re.compile(r"\b(2160p|1080p|1080i|720p|576p|480p|4k|uhd|hdtv|web-?dl|webrip|bluray|brrip|bdrip|"
                      r"dvdrip|x264|x265|h\.?264|h\.?265|hevc|xvid|hdr|remux)\b", re.IGNORECASE)
_EXTENSION = re.compile(r"\.[A-Za-z0-9]{2,4}$")


def parse(name):
    text = _EXTENSION.sub("", name)
    text = text.replace(".", " ").replace("_", " ")
    out = {}
    cut = len(text)
    m = _EPISODE.search(text)
    if m:
        out["season"], out["episode"] = int(m.group(1)), int(m.group(2))
        cut = min(cut, m.start())
    m = _YEAR.search(text)
    if m and m.start() > 0:
        out["year"] = int(m.group(1))
        cut = min(cut, m.start())
    m = _QUALITY.search(text)
    if m:
        cut = min(cut, m.start())
    title = re.sub(r"\s+", " ", text[:cut]).strip(" -([")
    if title:
        out["title"] = title
    return out
