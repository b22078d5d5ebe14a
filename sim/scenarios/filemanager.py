"""The file manager over a sandbox laid out like the receiver: nothing outside KIV_ROOT is seen
or changed.

The sandbox holds a sample of every kind of file the file manager opens, made once with the real
tools (ffmpeg, the image library, tar, zip, 7z, ar, rclone) and kept between runs; `sim/run.py --fresh`
makes a new one. A sample whose tool is missing is left out with a line on stderr."""
import os
import shutil
import subprocess
import tempfile
import threading

from scenarios import MARKER, making, ours, panel, scenario

FOLDERS = ["etc/enigma2", "home/root", "media/hdd/movie", "media/hdd/music", "media/usb/Photos",
           "tmp", "usr/bin"]

SAMPLES = {
    "home/root/readme.txt": "Files of the simulated receiver live under KIV_ROOT.\n",
}

# Texts in the encodings a receiver meets: subtitles and notes from several countries.
TEXTS = {
    "home/root/texts/utf-8.txt": ("utf-8", "UTF-8: Čć Šš Žž Đđ — Ćirilica: Љубав, Ђурђевдан — Grüße, Ærø, naïve\n"),
    "home/root/texts/latin-1.txt": ("latin-1", "ISO-8859-1: Grüße aus München, año, garçon, Æblegrød\n"
                                               "Grüße aus München! Die Straße ist schön, das Frühstück war köstlich.\n"),
    "home/root/texts/cp1250.srt": ("cp1250", "1\n00:00:01,000 --> 00:00:04,000\nŠto ćeš raditi? Čekaj, žuriš li?\n\n"
                                             "2\n00:00:05,000 --> 00:00:08,000\nĐurđa je došla kući.\n"),
    "home/root/texts/cp1251.txt": ("cp1251", "Windows-1251: Добрый вечер, как дела? Съешь ещё этих мягких булок.\n"),
    "home/root/texts/utf-16.txt": ("utf-16", "UTF-16 with its byte-order mark: Ελληνικά, Türkçe, Polski: zażółć gęślą jaźń\n"),
    "home/root/texts/settings.xml": ("utf-8", '<?xml version="1.0" encoding="utf-8"?>\n<settings>\n'
                                              '  <entry name="LeftPath">/media/hdd/</entry>\n</settings>\n'),
    "home/root/texts/notes.log": ("utf-8", "".join("2025-01-01 12:%02d:00 line %d of the log\n" % (i, i + 1)
                                                   for i in range(60))),
}

SCRIPT = "home/root/scripts/hello.sh"
RCLONE = "usr/bin/rclone"
RCLONE_CONFIG = "home/root/.config/rclone/rclone.conf"
# Two network remotes: one the file manager made (it has "vendor"), one made elsewhere.
REMOTES = [["cloud", "webdav", "url", "http://127.0.0.1:1/", "vendor", "other"],
           ["office", "sftp", "host", "127.0.0.1", "user", "ann"]]
PACKAGE = "home/root/packages/enigma2-plugin-extensions-sample_1.0_all.ipk"
LOGS = "home/root/logs"
LOG_COUNT = 40
FILM = "media/hdd/movie/sample.mkv"
LONG_FILM = "media/hdd/movie/A.Very.Long.Film.Name.To.Watch.The.Name.Scroll.Across.The.Row.2024.mkv"
SONG = "media/hdd/music/song.mp3"
ARCHIVES = "media/hdd/archives"
# A FAT stick keeps names in Latin-1: a folder whose name is not UTF-8.
LATIN1_FOLDER = b"media/usb/Fotograf\xedas"


def make(root, default=False, fresh=False):
    """Makes a sandbox at `root` when the simulator may: the default root, or a folder that is not
    there yet (the marker says later that the simulator made it). `fresh` removes a sandbox it
    made first; a folder it did not make is never removed."""
    if fresh and os.path.lexists(root):
        if not os.path.isdir(root) or not (default or ours(root)):
            raise ValueError("%s is not a sandbox of the simulator (no %s in it): --fresh removes "
                             "only a folder the simulator made" % (root, MARKER))
        shutil.rmtree(root)
    if default or not os.path.lexists(root):
        os.makedirs(root, exist_ok=True)
        path = _missing(root, MARKER)
        if path:
            _write(path, "made by sim/run.py; `sim/run.py --fresh` makes it anew\n")


def _missing(root, rel):
    path = os.path.join(root, rel)
    return None if os.path.lexists(path) else path


def _say(text):
    import sys
    print("kiv: " + text, file=sys.stderr)


def _have(tool):
    return shutil.which(tool) is not None


def _made(path, make):
    """Runs `make(temporary path)` and moves the result into place, so a failed tool leaves no
    half-made sample behind."""
    making()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    suffix = os.path.splitext(path)[1]
    fd, tmp = tempfile.mkstemp(suffix=suffix, dir=os.path.dirname(path), prefix=".making-")
    os.close(fd)
    os.remove(tmp)
    try:
        make(tmp)
        os.replace(tmp, path)
    except (OSError, subprocess.SubprocessError) as e:
        _say("sample %s not made: %s" % (os.path.basename(path), e))
        if os.path.lexists(tmp):
            os.remove(tmp)


def _write(path, data):
    with open(path, "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)


def _run(argv, cwd=None):
    subprocess.run(argv, cwd=cwd, check=True, timeout=120, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


# ---------------------------------------------------------------- makers

def _write_texts(root):
    for rel, (encoding, text) in TEXTS.items():
        path = _missing(root, rel)
        if path:
            _made(path, lambda tmp, t=text, e=encoding: _write(tmp, t.encode(e)))
    path = _missing(root, SCRIPT)
    if path:
        def script(tmp):
            with open(tmp, "w") as f:
                f.write("#!/bin/sh\n# A user script of the simulated receiver.\necho \"Hello from $(uname -n)\"\n")
            os.chmod(tmp, 0o755)
        _made(path, script)
    for i in range(LOG_COUNT):
        path = _missing(root, "%s/session-%02d.log" % (LOGS, i + 1))
        if path:
            _made(path, lambda tmp, n=i + 1: _write(tmp, "session %d started\nsession %d ended\n" % (n, n)))


def _package(tmp):
    """An opkg package as opkg builds it: an ar archive of debian-binary and two gzipped tars."""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "debian-binary"), "w") as f:
            f.write("2.0\n")
        control = ("Package: enigma2-plugin-extensions-sample\nVersion: 1.0\nArchitecture: all\n"
                   "Maintainer: KIV\nDescription: A sample package of the simulated receiver\n")
        os.makedirs(os.path.join(work, "control"))
        with open(os.path.join(work, "control", "control"), "w") as f:
            f.write(control)
        os.makedirs(os.path.join(work, "data", "usr", "share", "sample"))
        with open(os.path.join(work, "data", "usr", "share", "sample", "README"), "w") as f:
            f.write("installed by the sample package\n")
        for part in ("control", "data"):
            _run(["tar", "-czf", part + ".tar.gz", "-C", part, "."], cwd=work)
        _run(["ar", "rc", os.path.abspath(tmp), "debian-binary", "control.tar.gz", "data.tar.gz"], cwd=work)


def _archives(root):
    folder = os.path.join(root, ARCHIVES)
    wanted = {"notes.tar.gz": "tar", "notes.zip": "zip", "notes.7z": "7z"}
    todo = {name: tool for name, tool in wanted.items() if not os.path.exists(os.path.join(folder, name))}
    if not todo:
        return
    with tempfile.TemporaryDirectory() as work:
        inside = os.path.join(work, "notes")
        os.makedirs(os.path.join(inside, "more"))
        for rel, text in (("todo.txt", "milk\nbread\n"), ("more/ideas.txt", "a sandbox for every run\n")):
            with open(os.path.join(inside, rel), "w") as f:
                f.write(text)
        argv = {"tar": lambda out: ["tar", "-czf", out, "notes"],
                "zip": lambda out: ["zip", "-q", "-r", out, "notes"],
                "7z": lambda out: ["7z", "a", "-bd", "-y", out, "notes"]}
        for name, tool in todo.items():
            if not _have(tool):
                _say("%s not found: the sandbox has no %s" % (tool, name))
                continue
            _made(os.path.join(folder, name), lambda tmp, t=tool: _run(argv[t](os.path.abspath(tmp)), cwd=work))


def _remotes(root):
    """The rclone configuration with the sample remotes, written by rclone itself, and the box's
    rclone program (a stand-in file: mounting is the mount module's)."""
    path = _missing(root, RCLONE)
    if path:
        _made(path, lambda tmp: _write(tmp, "#!/bin/sh\n# rclone of the simulated receiver\n"))
    path = _missing(root, RCLONE_CONFIG)
    if not path:
        return
    if not _have("rclone"):
        _say("rclone not found: the sandbox has no network remotes")
        return

    def make(tmp):
        for remote in REMOTES:
            _run(["rclone", "config", "create", *remote, "--config", tmp])
    _made(path, make)


def _song(tmp):
    _run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=523:d=4", "-metadata", "title=Sample song",
          "-metadata", "artist=KIV", "-c:a", "libmp3lame", "-b:a", "96k", "-f", "mp3", tmp])


def _films(root):
    from scenarios.viewers import _film
    if not _have("ffmpeg"):
        _say("ffmpeg not found: the sandbox has no film and no song")
        return
    # the film and the song come from two ffmpeg runs side by side
    makers = [threading.Thread(target=_made, args=(path, make))
              for path, make in ((_missing(root, FILM), _film), (_missing(root, SONG), _song)) if path]
    for t in makers:
        t.start()
    for t in makers:
        t.join()
    path = _missing(root, LONG_FILM)
    if path and os.path.exists(os.path.join(root, FILM)):
        _made(path, lambda tmp: shutil.copyfile(os.path.join(root, FILM), tmp))


def _pictures(root):
    from PIL import Image
    from scenarios.viewers import CAMERA_PHOTO, camera_photo, _pictures as viewer_pictures
    photos = os.path.join(root, "media", "usb", "Photos")
    if not os.path.exists(os.path.join(photos, "photo1.png")):
        os.makedirs(photos, exist_ok=True)
        viewer_pictures(photos)
    path = _missing(root, "media/usb/Photos/screen.bmp")
    if path:
        _made(path, lambda tmp: Image.new("RGB", (640, 360), (30, 110, 90)).save(tmp, "BMP"))
    path = _missing(root, "media/usb/Photos/" + CAMERA_PHOTO)
    if path:
        _made(path, camera_photo)
    latin1 = os.path.join(os.fsencode(root), LATIN1_FOLDER)
    if not os.path.exists(latin1):
        os.makedirs(latin1)
        Image.new("RGB", (400, 300), (180, 120, 60)).save(os.path.join(latin1, b"playa.jpg").decode(
            "utf-8", "surrogateescape"), "JPEG")


def _mounts(root):
    path = _missing(root, "proc/mounts")
    if path:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("/dev/sda1 /media/hdd ext4 rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n")


def _video_driver(root):
    """The video driver's entries, which the player's resolution selector reads."""
    from hostsim.fixtures import STB_VIDEO
    for box_path, text in STB_VIDEO.items():
        path = _missing(root, box_path.lstrip("/"))
        if path:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            _write(path, text)


def sandbox(root):
    """Lays the root out like the receiver and makes the samples that are missing."""
    from scenarios.viewers import link_mediainfo, _write_text
    if not ours(root):
        return                                  # a folder of this machine, used as it is
    for folder in FOLDERS:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    link_mediainfo(root)
    _mounts(root)
    _video_driver(root)
    panel.sandbox(root)          # the control panel from the plugin menu works as in its demo
    for rel, text in SAMPLES.items():
        path = _missing(root, rel)
        if path:
            _made(path, lambda tmp, t=text: _write(tmp, t))
    path = _missing(root, "home/root/notes.txt")
    if path:
        _made(path, _write_text)
    _write_texts(root)
    path = _missing(root, PACKAGE)
    if path:
        if _have("ar"):
            _made(path, _package)
        else:
            _say("ar not found: the sandbox has no package")
    _archives(root)
    _remotes(root)
    _pictures(root)
    _films(root)


@scenario("filemanager")
def demo_filemanager(host):
    sandbox(os.environ["KIV_ROOT"])
    host.console_mode("run")                 # extractions and scripts run for real, in the sandbox
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVmain
    host.session.open(KIVmain)
