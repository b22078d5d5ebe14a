"""The file viewers: each opens on the file given with --file, or on a sample made under
KIV_ROOT. The sandbox's /usr/bin/mediainfo is the real program of this machine."""
import os
import shutil
import subprocess

from scenarios import making, ours, sample, scenario

SAMPLE_TEXT = """# A sample file of the simulated receiver.
# DOWN/UP select a line; GREEN or OK edits it on the virtual keyboard (the terminal's keys
# type, Backspace takes a character back, GREEN keeps the text, RED or EXIT cancels);
# RED deletes a line; YELLOW and BLUE insert before and after.
# EXIT asks whether to save when something changed.
first line
second line
third line
"""


def _root():
    return os.environ["KIV_ROOT"]


def _given():
    """The file named on the command line, as a path of this machine."""
    path = os.environ.get("KIV_DEMO_FILE")
    return os.path.abspath(path) if path else None


def _sample(rel, make):
    def made(path):
        if not os.path.exists(path):
            making()
            os.makedirs(os.path.dirname(path), exist_ok=True)
            make(path)
        return path
    return sample(os.path.join(_root(), rel), made)


def _write_text(path):
    with open(path, "w") as f:
        f.write(SAMPLE_TEXT)


# A camera names its pictures in capitals; the host's own picture loader refuses that ending.
CAMERA_PHOTO = "DSC_0001.JPG"


def camera_photo(path):
    from PIL import Image, ImageDraw
    image = Image.new("RGB", (1200, 800), (90, 150, 210))
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 560, 1200, 800), fill=(70, 130, 60))
    draw.ellipse((880, 90, 1040, 250), fill=(250, 220, 90))
    image.save(path, "JPEG", quality=85)


def _pictures(folder):
    from PIL import Image, ImageDraw
    colours = [(200, 60, 60), (60, 160, 80), (60, 90, 200), (220, 180, 40)]
    sizes = [(800, 600), (1280, 720), (640, 480), (1024, 768)]
    for i, (colour, size) in enumerate(zip(colours, sizes)):
        image = Image.new("RGB", size, colour)
        ImageDraw.Draw(image).rectangle((40, 40, size[0] - 40, size[1] - 40), outline=(255, 255, 255), width=8)
        image.save(os.path.join(folder, "photo%d.%s" % (i + 1, "jpg" if i % 2 else "png")))
    Image.new("RGB", (320, 240), (120, 40, 160)).save(os.path.join(folder, "animation.gif"))
    camera_photo(os.path.join(folder, CAMERA_PHOTO))


FILM_SECONDS = 120


def _film(path):
    """A film long enough to pause and seek in, with English and German sound; a few frames a
    second keep its making short."""
    seconds = FILM_SECONDS
    subprocess.run(
        ["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=%d" % seconds,
         "-f", "lavfi", "-i", "sine=f=440:d=%d:sample_rate=22050" % seconds,
         "-f", "lavfi", "-i", "sine=f=660:d=%d:sample_rate=22050" % seconds,
         "-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "aac",
         "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=ger", path],
        check=True, timeout=300)


def link_mediainfo(root):
    """The sandbox's /usr/bin/mediainfo: a link to this machine's program."""
    link = os.path.join(root, "usr", "bin", "mediainfo")
    real = shutil.which("mediainfo", path="/usr/bin:/bin")
    if real and ours(root) and not os.path.lexists(link):
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(real, link)


@scenario("text")
def demo_text(host):
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVPreviewTextFile
    host.session.open(KIVPreviewTextFile, _given() or _sample("home/root/notes.txt", _write_text))


@scenario("image")
def demo_image(host):
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVPreviewImageFile
    path = _given()
    if path is None:
        folder = os.path.join(_root(), "media", "usb", "Photos")

        def made(photo):
            if not os.path.exists(photo):
                os.makedirs(folder, exist_ok=True)
                _pictures(folder)
            return photo
        path = sample(os.path.join(folder, "photo1.png"), made)
    host.session.open(KIVPreviewImageFile, path)


def _mediainfo_file():
    return _given() or _sample("media/hdd/movie/sample.mkv", _film)


@scenario("mediainfo", prepare=_mediainfo_file)
def demo_mediainfo(host):
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVMediaInfo
    link_mediainfo(_root())
    host.session.open(KIVMediaInfo, _mediainfo_file())
