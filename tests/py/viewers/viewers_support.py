"""Helpers the viewer tests share (a module of its own: `conftest` is a different module in each
test folder, so it cannot be imported by name when several folders run in one call)."""
import contextlib
import os
import subprocess

from mounts import mounting
from waits import held  # noqa: F401  (the viewer tests take it from here)


def notice(dialog):
    """(shown, title, text, question) of a hosted message dialog."""
    return (dialog.Shown, dialog["imgname"].getText(), dialog["message"].getText(), dialog.pitanje)


@contextlib.contextmanager
def file_system(kind, folder, size="4m", read_only=False):
    """A file system of `kind` mounted on `folder` for the block, of `size` where it has a bound:
    "tmpfs" (it reserves room), "ramfs" (it reserves none and has no bound) or "ext2" (it
    reserves none: an image made with mke2fs, mounted through a loop device); read-only when
    asked. Skips where this machine does not let the tests mount."""
    image = None
    if kind == "ext2":
        image = folder.rstrip("/") + ".img"
        subprocess.run(["/sbin/mke2fs", "-q", "-F", "-t", "ext2", image, size], check=True,
                       capture_output=True)
        cmd = ["/bin/mount", "-o", "loop", image, folder]
    else:
        options = (["size=" + size] if kind == "tmpfs" else []) + (["ro"] if read_only else [])
        cmd = ["/bin/mount", "-t", kind] + (["-o", ",".join(options)] if options else []) + ["kiv-test", folder]
    try:
        with mounting(cmd, folder):
            yield folder
    finally:
        if image:
            os.remove(image)


@contextlib.contextmanager
def disk_on_a_share(tmp_path, folder):
    """An ext2 disk mounted on `folder` for the block, whose block device's image lies on a
    sleeping share (sleeping_share): a read of what the disk has not cached waits while the share
    sleeps; what it has cached (its tables, a file just written) is there at once. Yields the
    share. Skips where this machine does not let the tests mount."""
    from sleeping_share import sleeping_share
    # rclone's cache lets the image be written anywhere, as a disk's blocks are
    with sleeping_share(tmp_path, options=("--vfs-cache-mode", "writes", "--cache-dir", str(tmp_path / "cache"))) \
            as share:
        image = os.path.join(share.path, "disk.img")
        subprocess.run(["/sbin/mke2fs", "-q", "-F", "-t", "ext2", image, "8m"], check=True, capture_output=True)
        r = subprocess.run(["/bin/mount", "-o", "loop", image, folder], capture_output=True, text=True)
        if r.returncode != 0:
            pytest.skip("no loop mount here: " + (r.stderr.strip() or "mount failed"))
        try:
            yield share
        finally:
            share.wake()
            subprocess.run(["/bin/umount", folder], check=True)


def uncache(*paths):
    """The kernel forgets what it cached of the files' contents (written through first)."""
    for path in paths:
        fd = os.open(path, os.O_RDONLY)
        try:
            os.fsync(fd)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)


def waits_for_a_page(thread):
    """Whether the thread waits, in the kernel, for a page of a file to be read in."""
    task = "/proc/self/task/%d/" % thread.native_id
    try:
        with open(task + "stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open(task + "wchan") as f:
            wchan = f.read()
    except OSError:
        return False
    return state == "D" and ("folio" in wchan or "page" in wchan)


def leave_free(folder, size):
    """Fills the file system of `folder` (a tmpfs) with the file "filler" until `size` bytes, a
    whole number of its blocks, stay free."""
    st = os.statvfs(folder)
    with open(os.path.join(folder, "filler"), "wb") as f:
        f.write(b"f" * (st.f_bavail * st.f_frsize - size))
    assert os.statvfs(folder).f_bavail * st.f_frsize == size
