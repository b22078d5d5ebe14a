"""System information over this machine. The sandbox root links this machine's memory,
processor, uptime and network-interface entries (read-only kernel files, never a folder that
could be written through) and holds a small mount table over folders of the root."""
import os
import time

from scenarios import ours, scenario

# Read-only kernel files the pages and the host's stand-in read.
MACHINE_FILES = ["/proc/meminfo", "/proc/cpuinfo", "/proc/uptime", "/proc/version", "/proc/net/if_inet6",
                 "/proc/net/route"]
ADAPTER_FILES = ["address", "operstate", "speed"]

MOUNTS = ("/dev/root / ext4 rw,relatime 0 0\n"
          "proc /proc proc rw,relatime 0 0\n"
          "tmpfs /tmp tmpfs rw,relatime 0 0\n"
          "/dev/sda1 /media/hdd ext4 rw,relatime 0 0\n"
          "/dev/sdb1 /media/usb vfat rw,relatime 0 0\n"
          "/dev/mmcblk0p1 /media/mmc vfat rw,relatime 0 0\n")
MOUNT_FOLDERS = ["media/hdd", "media/usb", "media/mmc", "tmp"]
# The file systems of that table (this machine may have loaded other ones).
FILESYSTEMS = "nodev\tsysfs\nnodev\ttmpfs\nnodev\tproc\n\text4\n\tvfat\n\texfat\n"
# What the file manager's sandbox writes when it comes first; this table holds it too.
FILE_MANAGER_MOUNTS = "/dev/sda1 /media/hdd ext4 rw 0 0\n/dev/sdb1 /media/usb vfat rw 0 0\n"


def link(root, box_path, target):
    path = root + box_path
    if os.path.islink(path):
        if os.readlink(path) == target:
            return
        os.remove(path)
    elif os.path.exists(path):
        return                      # something of the sandbox's own stands there
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.symlink(target, path)


def machine_entries(root):
    for path in MACHINE_FILES:
        if os.path.exists(path):
            link(root, path, path)
    # a container may have no /sys: the pages then show no adapter
    names = sorted(os.listdir("/sys/class/net")) if os.path.isdir("/sys/class/net") else []
    for name in names:
        real = "/sys/class/net/" + name
        for entry in ADAPTER_FILES:
            if os.path.exists(real + "/" + entry):
                link(root, real + "/" + entry, real + "/" + entry)
        driver = real + "/device/driver"
        if os.path.exists(driver):
            link(root, driver, os.path.realpath(driver))


def write_if_missing(path, text, replaceable=()):
    if os.path.islink(path):
        os.remove(path)
    elif os.path.exists(path):
        with open(path) as f:
            if f.read() not in replaceable:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def sandbox(root):
    if not ours(root):
        return
    machine_entries(root)
    write_if_missing(os.path.join(root, "proc/mounts"), MOUNTS, replaceable=(FILE_MANAGER_MOUNTS,))
    write_if_missing(os.path.join(root, "proc/filesystems"), FILESYSTEMS)
    for folder in MOUNT_FOLDERS:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    write_if_missing(os.path.join(root, "etc/timestamp"), time.strftime("%Y%m%d%H%M\n"))


@scenario("info")
def demo_info(host):
    """The seven-page information screen; up and down walk the pages, OK shows one again."""
    sandbox(os.environ["KIV_ROOT"])
    from Plugins.Extensions.tManager.KIVinfo import KIVinfo
    host.session.open(KIVinfo)
