# Mounting of the rclone remotes. Nothing is mounted here: the calls are recorded, and a test
# makes mounting fail by setting `fail` (an exception, an exception class or a message).
from ._outside import record, reset_with_host

fail = None
mounted = []


def _remotes():
    from .FileList import network_sources
    from .settings import _RCLONE_CONFIG
    return network_sources(_RCLONE_CONFIG)


def mount():
    remotes = _remotes()
    record("mount", "mount", remotes=remotes)
    if fail is not None:
        if isinstance(fail, BaseException) or (isinstance(fail, type) and issubclass(fail, BaseException)):
            raise fail
        raise RuntimeError(str(fail))
    for name in remotes:
        path = "/net/%s/" % name
        if path not in mounted:
            mounted.append(path)


def unmount(path):
    record("mount", "unmount", path=path)
    if path in mounted:
        mounted.remove(path)


@reset_with_host
def reset():
    global fail
    fail = None
    del mounted[:]
