#!/usr/bin/python3
"""Benchmark of the system-information screen: the storage page, rebuilt on every cursor move,
over a mount table of 1,000 lines with 50 block devices, against reading that table and asking
statvfs of the same 51 folders from Python. Goal: at most 2x."""
import os
import sys
import tempfile

import benchlib

DISKS = 50
LINES = 1000


def lay_out(root):
    os.makedirs(os.path.join(root, "proc"))
    with open(os.path.join(root, "proc", "filesystems"), "w") as f:
        f.write("nodev\tsysfs\nnodev\ttmpfs\nnodev\tproc\nnodev\tcgroup2\n\text4\n\tvfat\n")
    lines = ["/dev/root / ext4 rw,relatime 0 0"]
    folders = [root + "/"]
    for i in range(DISKS):
        mount_point = "/media/disk%02d" % i
        os.makedirs(root + mount_point)
        folders.append(root + mount_point)
        lines.append("/dev/sd%s%d %s ext4 rw,relatime 0 0" % (chr(ord("a") + i % 26), i // 26 + 1, mount_point))
    i = 0
    while len(lines) < LINES:
        lines.append("tmpfs /run/user/%d tmpfs rw,nosuid,nodev,relatime,size=%dk,mode=700 0 0" % (i, 1000 + i))
        i += 1
    with open(os.path.join(root, "proc", "mounts"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return os.path.join(root, "proc", "mounts"), folders


def main():
    benchlib.use_image()
    with tempfile.TemporaryDirectory(prefix="kiv-bench-info-") as tmp:
        root = os.path.join(tmp, "root")
        os.environ["KIV_ROOT"] = root
        mounts, folders = lay_out(root)
        import hostsim
        host = hostsim.start()
        from Plugins.Extensions.tManager.KIVinfo import KIVinfo
        screen = host.open(KIVinfo)
        screen.storage()
        assert screen["myText"].getText().count("\n/media/disk") == DISKS, screen["myText"].getText()

        def baseline():
            with open(mounts) as f:
                f.read().splitlines()
            for folder in folders:
                os.statvfs(folder)

        benchlib.group("system information: storage page, %d mount lines, %d block devices" % (LINES, DISKS))
        ours, base = benchlib.compare(screen.storage, baseline, rounds=9, repeat=50)
        benchlib.ratio("storage page", ours, base, 2, "the table and statvfs in Python")
    return 0


if __name__ == "__main__":
    sys.exit(main())
