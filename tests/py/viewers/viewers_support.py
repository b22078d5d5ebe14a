"""Helpers the viewer tests share (a module of its own: `conftest` is a different module in each
test folder, so it cannot be imported by name when several folders run in one call)."""
import contextlib
import os
import subprocess
import threading

from mounts import mounting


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


def leave_free(folder, size):
    """Fills the file system of `folder` (a tmpfs) with the file "filler" until `size` bytes, a
    whole number of its blocks, stay free."""
    st = os.statvfs(folder)
    with open(os.path.join(folder, "filler"), "wb") as f:
        f.write(b"f" * (st.f_bavail * st.f_frsize - size))
    assert os.statvfs(folder).f_bavail * st.f_frsize == size


def held(monkeypatch, name):
    """Holds the viewer's worker `name` at its start until the test sets the event it yields (a
    fixture's body: `yield from held(monkeypatch, "openFile")`)."""
    gate = threading.Event()
    run = threading.Thread.run

    def held_run(thread):
        if thread.name == name:
            gate.wait()
        run(thread)
    monkeypatch.setattr(threading.Thread, "run", held_run)
    try:
        yield gate
    finally:
        gate.set()
