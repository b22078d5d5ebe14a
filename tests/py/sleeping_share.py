"""A share that stops answering, as a NAS that sleeps: a FUSE mount (rclone over a local folder)
whose program is stopped (SIGSTOP). Every look at a path on it waits until it answers again. A
test where rclone or fuse3 is missing fails (./kiv setup installs them); one that cannot mount a
share (no /dev/fuse, no rights) is skipped with the reason.

    with sleeping_share(tmp_path) as share:
        (share.disk / "notes.txt").write_text("x")     # its files, through the folder behind it
        share.sleep()
        ...                                            # share.path looks wait
        until(lambda: share.holds(worker))             # a thread waits for it now
        share.wake()
"""
import contextlib
import os
import shutil
import signal
import subprocess

import pytest

from waits import until


def _mounted(path):
    # the kernel's table: a look at it waits on no share
    with open("/proc/self/mounts") as table:
        return any(line.split()[1] == path for line in table)


def _stopped(pid):
    """Whether every thread of the process has stopped."""
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
        states = []
        for task in tasks:
            with open("/proc/%d/task/%s/stat" % (pid, task)) as f:
                states.append(f.read().rsplit(")", 1)[1].split()[0])
    except OSError:
        return False
    return all(state in "tT" for state in states)


def stop_server(pid):
    """Stops the share's server, and returns once each of its threads has: one that still ran
    could take a request meanwhile, and the kernel then waits for its answer whatever happens to
    the process that asked."""
    os.kill(pid, signal.SIGSTOP)
    until(lambda: _stopped(pid), "the share's server stopped")


class Share:
    def __init__(self, disk, path, process):
        self.disk, self.path, self.process = disk, path, process

    def sleep(self):
        stop_server(self.process.pid)

    def wake(self):
        self.process.send_signal(signal.SIGCONT)

    @staticmethod
    def holds(thread):
        """Whether `thread` waits for an answer of a FUSE file system now, by the kernel's word for
        where it sleeps (the share is the test's only one). A kernel that does not say (its word
        "0") counts as yes: the test then cannot know, and goes on."""
        try:
            with open("/proc/self/task/%d/wchan" % thread.native_id) as f:
                where = f.read().strip()
        except (OSError, TypeError):
            return False     # ended
        return where == "0" or where == "request_wait_answer" or "fuse" in where


@contextlib.contextmanager
def sleeping_share(folder, path=None, options=()):
    """The share on `path` (by default `folder`/nas), its files in `folder`/nas-disk, with rclone's
    `options` added. Woken, unmounted and ended at the end of the block, also when the test fails."""
    for need in ("rclone", "fusermount3"):
        if not shutil.which(need):
            pytest.fail("no %s here: ./kiv setup installs it" % need)
    if not os.access("/dev/fuse", os.R_OK | os.W_OK):
        pytest.skip("no /dev/fuse here: no FUSE mount can be made")
    disk, path = os.path.join(str(folder), "nas-disk"), path or os.path.join(str(folder), "nas")
    os.makedirs(disk)
    os.makedirs(path, exist_ok=True)
    log = open(os.path.join(str(folder), "rclone.log"), "w+")
    process = subprocess.Popen(["rclone", "mount", disk, path, "--config", "/dev/null", "--attr-timeout", "0",
                                "--dir-cache-time", "0", *options], stdout=log, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL)
    try:
        until(lambda: _mounted(path) or process.poll() is not None, "the share mounted")
        if process.poll() is not None:
            log.seek(0)
            pytest.skip("rclone could not mount a share here: " + log.read().strip())
        # Answered once: the mount is in the table before rclone has taken the kernel's first
        # request, and a share stopped before that holds every look in another wait than a
        # request's (on a loaded machine, now and then).
        os.listdir(path)
        yield Share(disk, path, process)
    finally:
        process.send_signal(signal.SIGCONT)
        if _mounted(path) and subprocess.run(["fusermount3", "-u", path], capture_output=True).returncode != 0:
            subprocess.run(["fusermount3", "-uz", path], check=False)
        process.terminate()
        process.wait()
        log.close()
