"""The scripted service layer behind session.nav: what the service that plays a reference
answers. Tests script a service by its path, URL or reference text with
`host.service.script(key, **spec)` (`default=True` replaces the fallback spec).

This stage gives the seek and information interfaces and the pause interface: the play position
runs on the virtual clock once the start delay has passed (90 ticks per millisecond while not
paused) and a seek moves it. `host.service.fire(event)` posts a service event to the trackers
on the main loop and runs it. Events of their own, end of file and the track interfaces come with later
stages; their fields are accepted and kept.
"""
from hostsim import core

TICKS_PER_MS = 90

DEFAULT_SPEC = {
    "length": 90 * 60 * 90000,
    "start_delay": 500,
    "seekable": True,
    "seek": True, "pause": True, "info": True, "audio": True, "channel": True, "subtitle": True,
    "tracks": [("eng", "AC3")],
    "channel_value": 1,
    "subtitles": [],
    "info_int": None,          # None: frame rate 25000, 1920x1080
    "info_str": None,
    "auto_eof": True,
    "events": [],
}


# Functions called with each posted event (an iPlayableService constant) on the main loop; the
# service event trackers register theirs when Components.ServiceEventTracker is imported.
EVENT_SINKS = []


def _default_info_int():
    from enigma import iServiceInformation as I
    return {I.sFrameRate: 25000, I.sVideoWidth: 1920, I.sVideoHeight: 1080}


def event_value(event):
    """An event given by name ("evEOF") or as its constant."""
    if isinstance(event, int):
        return event
    from enigma import iPlayableService
    return getattr(iPlayableService, event)


def post_event(event):
    """Delivers a service event to the trackers at the current instant, on the main loop."""
    value = event_value(event)
    core.record("service.event", event=value)
    core.LOOP.post(_deliver, value, where="service event %s" % value)


def _deliver(value):
    for sink in list(EVENT_SINKS):
        sink(value)


class Services:
    """`host.service`: scripts by key and the service playing now."""

    def __init__(self):
        self._scripts = {}
        self._default = dict(DEFAULT_SPEC)
        self._current = None

    def script(self, key=None, default=False, **spec):
        unknown = set(spec) - set(DEFAULT_SPEC)
        if unknown:
            raise TypeError("unknown service fields: " + ", ".join(sorted(unknown)))
        if default:
            self._default = dict(DEFAULT_SPEC, **spec)
        else:
            self._scripts[str(key)] = spec

    def spec_for(self, ref):
        spec = dict(self._default)
        for key in (ref.toString(), ref.getPath()):
            if key in self._scripts:
                spec.update(self._scripts[key])
                break
        return spec

    def current(self):
        return self._current

    def fire(self, event):
        """Posts a service event (a name such as "evEOF", or its constant) to the trackers and
        runs the main loop's pending work, as `host.send` does after an action."""
        post_event(event)
        core.LOOP.run_instant()

    def _play(self, ref):
        self._current = ScriptedService(ref, self.spec_for(ref))
        return self._current

    def _stop(self):
        self._current = None

    def _reset(self):
        self._scripts.clear()
        self._default = dict(DEFAULT_SPEC)


SERVICES = Services()


@core.on_reset
def _reset():
    SERVICES._reset()


class ScriptedService:
    def __init__(self, ref, spec):
        self.ref = ref
        self.spec = spec
        self.started_ms = core.LOOP.now
        self._base_pts = 0
        self._base_ms = None        # when the position last started to run
        self._paused = False

    # the play position on the virtual clock
    def _running_from(self):
        return self.started_ms + int(self.spec["start_delay"] or 0)

    def _started(self):
        return core.LOOP.now >= self._running_from()

    def position(self):
        if not self._started():
            return None
        if self._base_ms is None:
            self._base_ms = self._running_from()
        if self._paused:
            return self._base_pts
        return self._base_pts + (core.LOOP.now - self._base_ms) * TICKS_PER_MS

    def _set_position(self, pts):
        self._base_pts = pts
        self._base_ms = core.LOOP.now

    # interfaces
    def seek(self):
        return _Seek(self) if self.spec["seek"] else None

    def pause(self):
        return _Pause(self) if self.spec["pause"] else None

    def info(self):
        return _Info(self) if self.spec["info"] else None


class _Seek:
    def __init__(self, service):
        self._s = service

    def __bool__(self):
        return True

    def getLength(self):
        length = self._s.spec["length"]
        if length is None or not self._s._started():
            return (-1, 0)
        return (0, int(length))

    def getPlayPosition(self):
        pos = self._s.position()
        if pos is None:
            return (-1, 0)
        return (0, int(pos))

    def seekTo(self, pts):
        core.check_thread("seekTo")
        core.record("service.seek", pts=pts)
        length = self._s.spec["length"] or 0
        self._s.position()
        self._s._set_position(max(0, min(int(pts), int(length))))
        return 0

    def seekRelative(self, direction, pts):
        core.record("service.seek", pts=pts, direction=direction)
        pos = self._s.position() or 0
        return self.seekTo(pos + direction * pts)

    def isCurrentlySeekable(self):
        return 1 if self._s.spec["seekable"] else 0


class _Pause:
    def __init__(self, service):
        self._s = service

    def __bool__(self):
        return True

    def pause(self):
        core.record("service.pause")
        pos = self._s.position()
        if pos is not None:
            self._s._set_position(pos)
        self._s._paused = True
        return 0

    def unpause(self):
        core.record("service.unpause")
        pos = self._s.position()
        self._s._paused = False
        if pos is not None:
            self._s._set_position(pos)
        return 0

    def setSlowMotion(self, n):
        return 0

    def setFastForward(self, n):
        return 0


class _Info:
    def __init__(self, service):
        self._s = service

    def __bool__(self):
        return True

    def _ints(self):
        v = self._s.spec["info_int"]
        return _default_info_int() if v is None else v

    def _strs(self):
        return self._s.spec["info_str"] or {}

    def getInfo(self, key):
        if key in self._strs():
            return -2
        return self._ints().get(key, -1)

    def getInfoString(self, key):
        return self._strs().get(key, "")

    def getName(self):
        return self._s.ref.getName()


# The audio-track, audio-channel and subtitle interfaces live in a module of their own.
from hostsim import tracks as _tracks  # noqa: E402

_tracks.add_interfaces(ScriptedService)
