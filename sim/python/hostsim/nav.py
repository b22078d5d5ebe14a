"""session.nav: plays and stops services, recording each request; the service that plays is
the scripted one of hostsim.service, which signals the service events (evStart as its
back-end does, evUpdatedInfo posted when one starts, evStopped when it stops)."""
from hostsim import core
from hostsim.service import SERVICES


def _ref(ref):
    from enigma import eServiceReference
    if ref is None or isinstance(ref, eServiceReference):
        return ref
    return eServiceReference(str(ref))


class Navigation:
    def __init__(self):
        self._current = None

    def playService(self, ref, checkParentalControl=True, forceRestart=False, adjust=True):
        core.check_thread("nav.playService")
        ref = _ref(ref)
        if self._current is not None:
            self._current = None
            SERVICES._stop(events=ref is None)
        if ref is None:
            return 0
        core.record("nav.play", ref=ref.toString(), type=ref.type, flags=ref.flags,
                    path=ref.getPath(), name=ref.getName())
        self._current = ref
        SERVICES._play(ref)
        return 0

    def stopService(self):
        core.check_thread("nav.stopService")
        core.record("nav.stop", ref=self._current.toString() if self._current else None)
        self._current = None
        SERVICES._stop()

    def getCurrentlyPlayingServiceReference(self):
        return self._current

    def getCurrentlyPlayingServiceOrGroup(self):
        return self._current

    def getCurrentService(self):
        return SERVICES.current()

    def _reset(self, live):
        self._current = _ref(live)
        SERVICES._play(self._current, events=False)
