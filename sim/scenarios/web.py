"""The sandbox's web servers: HTTP servers on 127.0.0.1 (tests/py/loopback.py) whose delays run on
the simulator's clock. A reply with a delay waits for a timer of the host's loop, so the
simulator on real time answers after that long, and a snapshot at a moment shows what had come
by then, no more and no less.

    server = web.SandboxServer().start()
    server.route("/3/movie/550/similar", Reply.file(path, delay=0.8))   # 800 ms of the clock

`waiting()` counts the requests held for their delay; `serves(thread)` tells the servers' own
threads from the modules' workers (the snapshot waits for those, see sim/run.py)."""
import copy
import os
import sys
import threading
import weakref

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TESTS = os.path.join(REPO, "tests", "py")
if TESTS not in sys.path:
    sys.path.insert(0, TESTS)

from loopback import Loopback, Reply  # noqa: E402,F401

_LOCK = threading.Lock()
_HELD = []                            # [_Held] not yet released
_THREADS = weakref.WeakSet()          # the servers' own threads


class _Held:
    """One request held until the clock reaches its answer's time."""

    def __init__(self):
        self.released = threading.Event()
        self.timer = None

    def release(self):
        with _LOCK:
            if self in _HELD:
                _HELD.remove(self)
        self.timer = None
        self.released.set()


def waiting():
    """Requests that wait for the clock to reach their answer."""
    with _LOCK:
        return len(_HELD)


def serves(thread):
    return thread in _THREADS


def _arm(held, ms):
    """On the main loop: the timer that lets the held request go."""
    from enigma import eTimer
    if held.released.is_set():
        return
    held.timer = eTimer()
    held.timer.callback.append(held.release)
    held.timer.start(ms, True)


class SandboxServer(Loopback):
    def __init__(self, time_limit=3600):
        super().__init__(time_limit=time_limit)
        httpd = self._httpd

        def process_request(request, client_address):
            t = threading.Thread(target=httpd.process_request_thread, args=(request, client_address),
                                 name="sandbox server", daemon=True)
            _THREADS.add(t)
            t.start()

        httpd.process_request = process_request
        self._held = []

    def start(self):
        super().start()
        _THREADS.add(self._thread)
        return self

    def stop(self):
        self._stopping.set()
        for held in list(self._held):
            held.release()
        super().stop()

    def _reply_for(self, req):
        reply = super()._reply_for(req)
        if not reply.delay or self._stopping.is_set():
            return reply
        from hostsim import core
        held = _Held()
        self._held.append(held)
        with _LOCK:                     # counted once its timer is on its way to the main loop
            _HELD.append(held)
            core.LOOP.post(_arm, held, max(1, int(round(reply.delay * 1000))), where="sandbox server")
        held.released.wait()
        self._held.remove(held)
        now = copy.copy(reply)
        now.delay = 0.0
        return now
