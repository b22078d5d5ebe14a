"""Host signals. A signal's callbacks are a plain list reached with `get()`; the signal object
itself is no list and has no `connect` (that is another receiver family's API)."""
from hostsim import core


class Signal:
    __slots__ = ("_list", "_name")

    def __init__(self, name, lst=None):
        self._list = [] if lst is None else lst
        self._name = name

    def get(self):
        return self._list

    def __repr__(self):
        return f"<signal {self._name}>"


def emit(callbacks, *args, where="callback"):
    """Calls each function of a callback list in order, from the host's loop: an exception
    that escapes is a crash."""
    for fn in list(callbacks):
        core.call_host(fn, *args, where=where + " " + core._name_of(fn))
