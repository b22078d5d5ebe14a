"""Fixtures of the viewer tests: pictures drawn with the real image library, media made with
ffmpeg once per run, the real mediainfo linked into the test root, and a loopback web server."""
import functools
import http.server
import os
import shutil
import subprocess
import threading

import pytest

from waits import RUN_BOUND

MEDIAINFO = shutil.which("mediainfo", path="/usr/bin:/bin")
FFMPEG = shutil.which("ffmpeg", path="/usr/bin:/bin")

SUBTITLES = "1\n00:00:00,000 --> 00:00:01,500\nDobar dan\n\n"


@pytest.fixture(scope="session")
def film(tmp_path_factory):
    """A 2-second Matroska file: video, an English and a German audio track, a Croatian
    subtitle track."""
    if not FFMPEG:
        pytest.fail("ffmpeg is missing: ./kiv setup installs it")
    folder = tmp_path_factory.mktemp("media")
    srt = folder / "subs.srt"
    srt.write_text(SUBTITLES)
    out = folder / "film.mkv"
    subprocess.run(
        [FFMPEG, "-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2",
         "-f", "lavfi", "-i", "sine=f=440:d=2", "-f", "lavfi", "-i", "sine=f=660:d=2", "-i", str(srt),
         "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-c:v", "mpeg4", "-c:a", "aac",
         "-c:s", "srt", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=ger",
         "-metadata:s:s:0", "language=hrv", str(out)], check=True, timeout=RUN_BOUND)
    return str(out)


@pytest.fixture
def mediainfo(host):
    """The real program at the box path /usr/bin/mediainfo of the test root."""
    if not MEDIAINFO:
        pytest.fail("mediainfo is missing: ./kiv setup installs it")
    link = host.root.map("/usr/bin/mediainfo")
    os.makedirs(os.path.dirname(link), exist_ok=True)
    os.symlink(MEDIAINFO, link)
    return link


class _Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@pytest.fixture
def web(tmp_path):
    """A web server on 127.0.0.1 serving the folder it returns; stopped after the test."""
    folder = tmp_path / "www"
    folder.mkdir()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(_Quiet, directory=str(folder)))
    server.timeout = 5
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05},
                              name="test-web", daemon=True)
    thread.start()
    try:
        yield folder, "http://127.0.0.1:%d" % server.server_address[1]
    finally:
        server.shutdown()
        server.server_close()
        thread.join(5)
