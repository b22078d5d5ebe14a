"""The file manager over a sandbox laid out like the receiver: nothing outside KIV_ROOT is seen
or changed."""
import os

from scenarios import scenario

SAMPLES = {
    "home/root/readme.txt": "Files of the simulated receiver live under KIV_ROOT.\n",
    "media/hdd/movie/.keep": "",
    "media/hdd/music/.keep": "",
    "media/usb/Photos/.keep": "",
    "etc/enigma2/.keep": "",
}


def sandbox(root):
    from scenarios.viewers import link_mediainfo
    link_mediainfo(root)
    for rel, text in SAMPLES.items():
        path = os.path.join(root, rel)
        if not os.path.exists(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
    mounts = os.path.join(root, "proc", "mounts")
    if not os.path.exists(mounts):
        os.makedirs(os.path.dirname(mounts), exist_ok=True)
        with open(mounts, "w") as f:
            f.write("/dev/sda1 /media/hdd ext4 rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n")


# One file of each kind that OK opens, so the file actions have something to act on.
TYPED = {
    "media/hdd/movie/Holiday.2019.mkv": b"",
    "media/hdd/movie/Recording.part1.ts": b"",
    "media/hdd/music/song.mp3": b"",
    "home/root/tools/backup.sh": b"#!/bin/sh\necho backup done\n",
    "home/root/tools/tool_1.0_all.ipk": b"",
    "home/root/notes/todo.txt": b"milk\nbread\n",
}


def typed_samples(root):
    import zipfile
    from hostsim import write_png
    for rel, data in TYPED.items():
        path = os.path.join(root, rel)
        if not os.path.exists(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    picture = os.path.join(root, "media/usb/Photos/beach.png")
    if not os.path.exists(picture):
        write_png(picture, 64, 48)
    archive = os.path.join(root, "home/root/notes/notes.zip")
    if not os.path.exists(archive):
        with zipfile.ZipFile(archive, "w") as z:
            z.writestr("todo.txt", "milk\nbread\n")


@scenario("filemanager")
def demo_filemanager(host):
    sandbox(os.environ["KIV_ROOT"])
    typed_samples(os.environ["KIV_ROOT"])
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVmain
    host.session.open(KIVmain)
