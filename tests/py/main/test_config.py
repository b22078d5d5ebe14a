"""KIVmain's mount test and settings screen."""
import pytest

import Plugins.SystemPlugins.FileManagerKIV.main as main
from file_manager import open_file_manager


@pytest.fixture
def screen(host):
    host.root.mkdir("/home/root/")
    return open_file_manager(host)


TABLE = ("rootfs / rootfs rw 0 0\n"
         "/dev/sda1 /media/hdd ext4 rw,relatime 0 0\n"
         "//nas/films /media/net/My\\040Films cifs rw 0 0\n"
         "tmpfs /run tmpfs rw 0 0\n"
         "short\n")


@pytest.mark.parametrize("path,mounted", [
    (None, False), ("", False), ("None", False), ("/", True),
    ("/media/hdd", True), ("/media/hdd/", True), ("/media/hdd/movie/a b/", True),
    ("/media/hdd2/", False),                       # not a prefix match of /media/hdd
    ("/media/net/My Films/", True),                # blank escaped in the table
    ("/media/usb/", False), ("/mnt/disk/", False), ("/net/NAS/", False),   # root does not count
    ("/run/user/", True), ("/home/root/", True), ("/etc/enigma2", True),
])
def test_is_mounted_safe(host, screen, path, mounted):
    host.root.write("/proc/mounts", TABLE)
    assert screen.is_mounted_safe(path) is mounted
    if path and path != "None":
        # a path of this machine inside the test root is judged by its box form
        assert screen.is_mounted_safe(host.root.map(path)) is mounted


@pytest.mark.parametrize("path", ["/", "/media/hdd/", "/home/root/"])
def test_no_mount_table(host, screen, path):
    assert screen.is_mounted_safe(path) is (path == "/")


def test_config_opens_the_settings_screen(host, screen):
    screen.config()
    host.run_pending()
    assert isinstance(host.top(), main.KIVconfig)
    opened = host.events("screen.open")[-1]
    assert (opened.cls, opened.args, opened.with_callback) == (main.KIVconfig, (), False)
    host.press("EXIT")
    assert host.top() is screen
