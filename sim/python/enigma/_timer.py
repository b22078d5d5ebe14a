"""Timers and the message pump, on the stand-in's virtual-clock loop."""
from hostsim import core

from enigma._signals import Signal, emit


def _need_int(name, value):
    if not isinstance(value, int):
        raise TypeError(f"{name}: an integer is required, got {type(value).__name__} {value!r}")


class eTimer:
    """Fires on the host's loop; the loop holds it weakly, so a dropped timer never fires.

    As on the host: `callback` is the plain callback list, `timeout.get()` gives the same list,
    and `start(msec)` / `start(msec, singleShot)` take integers only, without keywords."""

    def __init__(self):
        core.check_thread("eTimer()")
        self.callback = []
        self.timeout = Signal("eTimer.timeout", self.callback)
        self._gen = None
        self._interval = 0
        self._single = False
        self._due = None

    def start(self, *args):
        core.check_thread("eTimer.start")
        if not 1 <= len(args) <= 2:
            raise TypeError(f"eTimer.start takes 1 or 2 positional arguments, {len(args)} given")
        _need_int("eTimer.start msec", args[0])
        single = args[1] if len(args) > 1 else False
        _need_int("eTimer.start singleShot", single)
        self._interval = max(0, args[0])
        self._single = bool(single)
        self._due = core.LOOP.now + self._interval
        self._gen = core.LOOP._arm(self, self._due)

    def startLongTimer(self, seconds):
        _need_int("eTimer.startLongTimer", seconds)
        self.start(seconds * 1000, True)

    def changeInterval(self, msec):
        _need_int("eTimer.changeInterval", msec)
        self.start(msec, self._single)

    def stop(self):
        self._gen = None

    def isActive(self):
        return self._gen is not None

    def _fire(self):
        if self._single:
            self._gen = None
        else:
            self._due += self._interval
            self._gen = core.LOOP._arm(self, self._due)
        emit(self.callback, where="timer callback")


class ePythonMessagePump:
    """`send(int)` may be called from any thread; the `recv_msg.get()` callbacks run on the
    main loop with the sent integer."""

    def __init__(self):
        self.recv_msg = Signal("ePythonMessagePump.recv_msg")

    def send(self, value):
        if not isinstance(value, int):
            raise TypeError(f"ePythonMessagePump.send: an integer is required, got {value!r}")
        core.LOOP.post(self._deliver, value, where="ePythonMessagePump.recv_msg")

    def _deliver(self, value):
        emit(self.recv_msg.get(), value, where="recv_msg callback")

    def start(self):
        pass

    def stop(self):
        pass
