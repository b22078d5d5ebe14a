"""A FIFO that a test watches: whether anything opened it at all, and a watchdog that lets go a
reader held in its open (the main loop held there on a box), so that such a test fails instead
of hanging the suite.

    with watched_fifo(path) as fifo:        # makes the FIFO at `path`
        ...                                 # the code under test
        assert not fifo.opened()
"""
import contextlib
import ctypes
import os
import struct
import threading

_libc = ctypes.CDLL(None, use_errno=True)
_IN_OPEN = 0x20


class FifoWatch:
    def __init__(self, path):
        self.path = path
        self._opens = 0
        self._done = False
        # the FIFO itself, whatever its name comes to hold later (a save may put a file there)
        self._anchor = os.open(path, os.O_PATH | os.O_CLOEXEC)
        self._fifo = "/proc/self/fd/%d" % self._anchor
        self._inotify = _libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._inotify < 0 or _libc.inotify_add_watch(self._inotify, os.fsencode(path), _IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify on " + path)
        self._thread = threading.Thread(target=self._watchdog, name="fifo-watchdog", daemon=True)
        self._thread.start()

    def _watchdog(self):
        # a writer's open waits for a reader's: it ends the wait of a reader that blocks
        while not self._done:
            try:
                os.close(os.open(self._fifo, os.O_WRONLY | os.O_CLOEXEC))
            except OSError:
                return

    def opened(self):
        """Whether anything opened the FIFO since the watch began, waiting or not."""
        try:
            events = os.read(self._inotify, 65536)
        except BlockingIOError:
            events = b""
        at = 0
        while at < len(events):
            _wd, mask, _cookie, length = struct.unpack_from("iIII", events, at)
            self._opens += bool(mask & _IN_OPEN)
            at += 16 + length
        return self._opens > 0

    def close(self):
        self._done = True
        while self._thread.is_alive():          # its wait ends, wherever in its round it is
            try:
                os.close(os.open(self._fifo, os.O_RDONLY | os.O_NONBLOCK))
            except OSError:
                pass
            self._thread.join(0.01)
        os.close(self._inotify)
        os.close(self._anchor)


@contextlib.contextmanager
def watched_fifo(path):
    """Makes a FIFO at `path` and watches it for the block."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.mkfifo(path)
    watch = FifoWatch(path)
    try:
        yield watch
    finally:
        watch.close()
