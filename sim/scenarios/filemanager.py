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


@scenario("filemanager")
def demo_filemanager(host):
    sandbox(os.environ["KIV_ROOT"])
    from Plugins.SystemPlugins.FileManagerKIV.main import KIVmain
    host.session.open(KIVmain)
