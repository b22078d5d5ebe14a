"""Small real media made with ffmpeg for the player's tests."""
import subprocess

from waits import RUN_BOUND

SUBTITLES = "1\n00:00:00,000 --> 00:00:01,500\nHello\n\n"


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True, timeout=RUN_BOUND)


def make_film(path, srt_path):
    """A 2-second 320x240 film at 25 frames a second with two audio languages (English and
    Croatian) and a subtitle track."""
    with open(srt_path, "w") as f:
        f.write(SUBTITLES)
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
           "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
           "-f", "lavfi", "-i", "sine=frequency=880:duration=2",
           "-i", str(srt_path),
           "-map", "0", "-map", "1", "-map", "2", "-map", "3",
           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast",
           "-c:a", "aac", "-c:s", "srt",
           "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=hrv",
           "-metadata:s:s:0", "language=eng", "--", str(path))
    return str(path)


def make_song(path):
    """Two seconds of sound and nothing else."""
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac", "--", str(path))
    return str(path)
