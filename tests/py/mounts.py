"""A file system a test mounts for a block: it goes with the block, also when the test fails, so
that a failing test leaves nothing mounted.

    with mounting(["/bin/mount", "-t", "tmpfs", "kiv-test", folder], folder):
        ...
"""
import contextlib
import subprocess

import pytest


def unmount(path):
    """Unmounts `path`. Should something still use it (a tool or worker that a failing test left
    behind), it is detached all the same (it goes once the last user lets go) and the test fails
    with the reason."""
    r = subprocess.run(["/bin/umount", path], capture_output=True, text=True)
    if r.returncode != 0:
        subprocess.run(["/bin/umount", "-l", path], capture_output=True)
        pytest.fail("%s was still in use at the end of the test: %s" % (path, r.stderr.strip()), pytrace=False)


@contextlib.contextmanager
def mounting(cmd, path, reason="no mounting here"):
    """Runs the mount command `cmd` for the block, which gets `path`; skips with `reason` where
    this machine does not let the tests mount."""
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        pytest.skip("%s: %s" % (reason, r.stderr.strip() or "mount failed"))
    try:
        yield path
    finally:
        unmount(path)
