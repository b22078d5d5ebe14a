"""A small real film for the track menu's tests, made with ffmpeg: two audio tracks in two
languages and subtitles in two formats, and the way the scripted service plays it."""
import subprocess

from waits import RUN_BOUND

SRT = "1\n00:00:00,000 --> 00:00:01,500\nHello\n\n"
ASS = """[Script Info]
ScriptType: v4.00+

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment, MarginL, MarginR, MarginV
Style: Default,Arial,20,&H00FFFFFF,0,0,2,10,10,10

[Events]
Format: Layer, Start, End, Style, Text
Dialogue: 0,0:00:00.00,0:00:01.50,Default,Bok
"""


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True, timeout=RUN_BOUND)


def make_film(folder):
    """A 2-second 320x240 film at 25 frames a second: English and Croatian sound, English SRT and
    Croatian ASS subtitles."""
    srt, ass, film = folder / "en.srt", folder / "hr.ass", folder / "Two tracks (2024).mkv"
    srt.write_text(SRT)
    ass.write_text(ASS)
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
           "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
           "-f", "lavfi", "-i", "sine=frequency=880:duration=2",
           "-i", str(srt), "-i", str(ass),
           "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-map", "4",
           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast",
           "-c:a:0", "ac3", "-c:a:1", "aac", "-c:s:0", "srt", "-c:s:1", "ass",
           "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=hrv",
           "-metadata:s:s:0", "language=eng", "-metadata:s:s:1", "language=hrv", "--", str(film))
    return str(film)


def play(host, path, **fields):
    """Plays a file through the scripted service, which lists what ffprobe finds in the file;
    `fields` script what a test sets on top."""
    from enigma import eServiceReference
    if fields:
        host.service.script(path, **fields)
    host.session.nav.playService(eServiceReference(4097, 0, path))
    host.run_pending()
    return host.session.nav.getCurrentService()
