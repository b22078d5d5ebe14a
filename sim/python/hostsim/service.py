"""The scripted service layer behind session.nav: what the service that plays a reference
answers. Tests script a service by its path, URL or reference text with
`host.service.script(key, **fields)` (`default=True` replaces the fallback fields).

A played media file that exists on this machine gets its fields from the file itself, read with
ffprobe: length, audio tracks (language, codec), subtitle tracks (kind-2 tuples as the
GStreamer back-end lists them), video size, frame rate and codec. A script still overrides any
field. Other sources (addresses, paths that do not exist) get the fallback fields.

A file the back-end cannot play fails its start as the receiver's back-ends fail it: one that
cannot be opened, whose first bytes are no container the back-ends know, or in which ffprobe finds
no stream it could decode (the `fails` field, the back-end's reason). Such a service never reports
a position or a length. The host's back-ends say what the receiver's say:
- GStreamer (4097) says nothing for a file it cannot open or whose type it cannot tell (its bus
  handler only logs those errors); a file in which nothing can be decoded stands for a missing
  decoder, which it reports with evUser + 12 after its evStart, as it does a script's reason;
- the DVB back-end (service type 1) gives evTuneFailed after its evStart (no PAT in the file).
The application players (5001, 5002), plugins of their own, give evUser + 12 with no evStart
here. The reason is `info().getInfoString(sUser + 12)`. A script decides this for its own
source: the probe's failure does not reach a scripted file unless the script sets `fails`.

The play position runs on the virtual clock once the start delay has passed (90 ticks per
millisecond while not paused) and a seek moves it. As on a receiver, the last position of a
film is a little below its length (`end_gap` ticks, a frame at 25 fps by default): there the
position stops and evEOF follows. GStreamer's evStart comes from its bus, on the main loop once
playService has returned, when its pipeline is ready: here when the position starts to run, so
a film that never starts has none; the other back-ends' start() signals it inside playService.
The other events go to the trackers on the main loop: evUpdatedInfo when a service starts (with
GStreamer's evStart), evStopped when it stops, evEOF when the position reaches the length
(`auto_eof`), and the script's own `events` at their times. An event of the start that the loop
has not delivered when its service ends is not delivered (the service's connection goes with
it). `host.service.fire(event)` posts one.

The seek, pause and information interfaces are here; the audio-track, audio-channel and
subtitle interfaces are added beside them (see the end of ScriptedService).
"""
import json
import os
import subprocess

from hostsim import core

TICKS_PER_MS = 90

DEFAULT_FIELDS = {
    "length": 90 * 60 * 90000,
    "start_delay": 500,        # None: never starts
    "seekable": True,          # True: it seeks and winds (3); a number: those bits (1 seeks only)
    "seek": True, "pause": True, "info": True, "audio": True, "channel": True, "subtitle": True,
    "tracks": [("eng", "AC3")],
    "channel_value": 1,
    "subtitles": [],
    "info_int": None,          # None: frame rate 25000, 1920x1080
    "info_str": None,
    "auto_eof": True,
    "end_gap": 3600,           # the last position is the length minus this
    "events": [],
    "fails": None,             # a text: the start fails with this reason (see above)
}

DVB_SERVICE = 1                # the service type of the DVB back-end
GSTREAMER_SERVICE = 4097       # the service type of the GStreamer back-end

# The first bytes of the containers and streams the back-ends read: (offset, bytes).
CONTAINER_SIGNS = (
    (0, b"\x1a\x45\xdf\xa3"),                      # Matroska, WebM
    (4, b"ftyp"), (4, b"moov"), (4, b"mdat"), (4, b"free"), (4, b"wide"), (4, b"skip"),  # MP4, MOV
    (0, b"RIFF"),                                   # AVI, WAV
    (0, b"\x30\x26\xb2\x75\x8e\x66\xcf\x11"),      # ASF: WMV, WMA
    (0, b"\x00\x00\x01\xba"), (0, b"\x00\x00\x01\xb3"),  # MPEG program stream, MPEG video
    (0, b"OggS"), (0, b"fLaC"), (0, b"FLV"), (0, b"ID3"), (0, b"FORM"), (0, b"MAC "), (0, b"wvpk"),
    (0, b"\x0b\x77"),                               # AC-3
    (0, b"\x7f\xfe\x80\x01"),                       # DTS
    (0, b"#EXTM3U"),                                # a playlist of a stream
)
TS_PACKET = (188, 192)         # transport stream and M2TS packet sizes
CANNOT_OPEN = "Could not open resource for reading."
UNKNOWN_TYPE = "Could not determine type of stream."
NO_DECODER = "No decoder available for the streams of this file."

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


def post_while(service, event):
    """Posts a service event of `service` on the main loop, dropped if the service has ended by
    then (and then not recorded)."""
    value = event_value(event)

    def deliver():
        if not service._ended:
            core.record("service.event", event=value)
            _deliver(value)
    core.LOOP.post(deliver, where="service event %s" % value)


def deliver_now(event):
    """Delivers a service event to the trackers at once, inside the call that causes it."""
    value = event_value(event)
    core.record("service.event", event=value)
    _deliver(value)


def _deliver(value):
    for sink in list(EVENT_SINKS):
        sink(value)


# ---------------------------------------------------------------- ffprobe

FFPROBE = "/usr/bin/ffprobe"
_PROBED = {}                   # (path, size, mtime) -> service fields, or None when unreadable

# GStreamer's subtitle kinds, as the back-end's subtitle list gives them in item 2.
SUBTITLE_KINDS = {"text": 1, "mov_text": 1, "webvtt": 1, "ssa": 2, "ass": 3, "subrip": 4, "srt": 4,
                  "dvd_subtitle": 5, "hdmv_pgs_subtitle": 6}
# PliExtraInfo's codec table, by ffprobe's codec names.
VIDEO_TYPES = {"mpeg2video": 0, "h264": 1, "h263": 2, "vc1": 3, "mpeg4": 4, "vc1_simple": 5, "h265": 7,
               "hevc": 7, "vp8": 8, "vp9": 9, "av1": 10, "mpeg1video": 11}


def _frame_rate(text):
    try:
        num, _, den = str(text).partition("/")
        num, den = float(num), float(den or 1)
        return int(round(num * 1000 / den)) if den else 0
    except ValueError:
        return 0


def probe(path):
    """Service fields of a media file read with ffprobe, or None when it cannot be read."""
    try:
        st = os.stat(path)
    except OSError:
        return None
    key = (path, st.st_size, st.st_mtime_ns)
    if key in _PROBED:
        return _PROBED[key]
    fields = None
    try:
        r = subprocess.run([FFPROBE, "-v", "quiet", "-print_format", "json", "-show_streams",
                            "-show_format", "--", path], capture_output=True, timeout=20)
        report = json.loads(r.stdout.decode("utf-8", "replace")) if r.returncode == 0 else None
    except (OSError, ValueError, subprocess.TimeoutExpired):
        report = None
    if isinstance(report, dict) and any(_decodable(s) for s in report.get("streams") or ()):
        fields = _fields_of(report)
    _PROBED[key] = fields
    return fields


def _decodable(stream):
    """A stream a back-end could decode: sound with a rate and channels, or a picture with a size
    (ffprobe names a stream in any bytes named .mp3, with neither)."""
    def number(key):
        try:
            return int(stream.get(key) or 0)
        except (TypeError, ValueError):
            return 0
    kind = stream.get("codec_type")
    if kind == "audio":
        return number("sample_rate") > 0 and number("channels") > 0
    if kind == "video":
        return number("width") > 0 and number("height") > 0
    return False


def _fields_of(report):
    from enigma import iServiceInformation as I
    fields = {"tracks": [], "subtitles": [], "info_int": {}, "info_str": {}}
    try:
        fields["length"] = int(float(report.get("format", {}).get("duration")) * 90000)
    except (TypeError, ValueError):
        fields["length"] = None
    video = None
    for s in report["streams"]:
        kind = s.get("codec_type")
        lang = (s.get("tags") or {}).get("language", "und")
        codec = s.get("codec_name", "")
        if kind == "audio":
            fields["tracks"].append((lang, codec.upper()))
        elif kind == "subtitle":
            index = len(fields["subtitles"])
            fields["subtitles"].append((2, index, SUBTITLE_KINDS.get(codec, 0), 0, lang))
        elif kind == "video" and video is None and not (s.get("disposition") or {}).get("attached_pic"):
            video = s
    if video is not None:
        fields["info_int"] = {I.sVideoWidth: int(video.get("width", 0)),
                              I.sVideoHeight: int(video.get("height", 0)),
                              I.sFrameRate: _frame_rate(video.get("avg_frame_rate") or video.get("r_frame_rate")),
                              I.sVideoType: VIDEO_TYPES.get(video.get("codec_name", ""), -1)}
    if fields["tracks"]:
        fields["info_str"] = {I.sUser + 10: fields["tracks"][0][1]}
    return fields


def _mpeg_audio_frame(head):
    """An MPEG audio frame header (MP3, MP2, ADTS AAC) at the start."""
    if len(head) < 4 or head[0] != 0xFF or head[1] & 0xE0 != 0xE0:
        return False
    if head[1] & 0x06 == 0:                      # ADTS: layer bits 00
        return head[1] & 0xF6 == 0xF0 and (head[2] >> 2) & 0x0F < 13
    return head[1] & 0x18 != 0x08 and head[2] >> 4 != 0x0F and (head[2] >> 2) & 0x03 != 0x03


def sniff(path):
    """None when the back-ends know the file's first bytes, else why they cannot play it."""
    try:
        with open(path, "rb") as f:
            head = f.read(2 * max(TS_PACKET) + 4)
    except OSError:
        return CANNOT_OPEN
    if any(head[at:at + len(sign)] == sign for at, sign in CONTAINER_SIGNS):
        return None
    for size in TS_PACKET:
        lead = size - 188
        if len(head) > lead + size and head[lead] == 0x47 and head[lead + size] == 0x47:
            return None
    return None if _mpeg_audio_frame(head) else UNKNOWN_TYPE


def _probed_fields(ref):
    path = ref.getPath()
    if not path.startswith("/") or not os.path.isfile(path):
        return {}
    reason = sniff(path)
    if reason is None and not os.path.exists(FFPROBE):
        return {}
    fields = None if reason else probe(path)
    if fields is None:
        return {"start_delay": None, "fails": reason or NO_DECODER}
    return fields


# ---------------------------------------------------------------- scripts and the current service

class Services:
    """`host.service`: scripts by key and the service playing now."""

    def __init__(self):
        self._scripts = {}
        self._default = dict(DEFAULT_FIELDS)
        self._current = None

    def script(self, key=None, default=False, **fields):
        unknown = set(fields) - set(DEFAULT_FIELDS)
        if unknown:
            raise TypeError("unknown service fields: " + ", ".join(sorted(unknown)))
        if default:
            self._default = dict(DEFAULT_FIELDS, **fields)
        else:
            self._scripts[str(key)] = fields

    def fields_for(self, ref):
        fields = dict(self._default)
        if not ref.getPath():
            fields["auto_eof"] = False          # a live channel has no end
        probed = _probed_fields(ref)
        script = next((self._scripts[k] for k in (ref.toString(), ref.getPath()) if k in self._scripts), None)
        if script is not None:
            probed.pop("fails", None)
        fields.update(probed)
        fields.update(script or {})
        return fields

    def current(self):
        return self._current

    def fire(self, event):
        """Posts a service event (a name such as "evEOF", or its constant) to the trackers."""
        post_event(event)

    def _play(self, ref, events=True):
        if self._current is not None:
            self._current._end()
        self._current = ScriptedService(ref, self.fields_for(ref))
        self._current._begin()
        if not events:
            return self._current
        self._start_events(ref, self._current)
        return self._current

    @staticmethod
    def _start_events(ref, service):
        from enigma import iPlayableService
        failure = service.fields["fails"]
        if ref.type == GSTREAMER_SERVICE:
            # its bus reports the pipeline ready (evStart) once playService has returned; the
            # errors of a file it cannot open or cannot tell the type of are only logged
            if failure in (CANNOT_OPEN, UNKNOWN_TYPE):
                return
            if failure is not None:
                post_while(service, "evStart")
                post_while(service, iPlayableService.evUser + 12)
            elif service._running_from() is not None:
                # ready once it has something to play: a film that never starts is never ready
                def ready():
                    post_while(service, "evStart")
                    post_while(service, "evUpdatedInfo")
                alarm = _Alarm(ready)
                alarm.arm(service._running_from())
                service._alarms.append(alarm)
        elif ref.type == DVB_SERVICE:
            deliver_now("evStart")
            post_while(service, "evUpdatedInfo" if failure is None else "evTuneFailed")
        elif failure is None:
            deliver_now("evStart")
            post_while(service, "evUpdatedInfo")
        else:
            post_while(service, iPlayableService.evUser + 12)

    def _stop(self, events=True):
        if self._current is not None:
            self._current._end()
            self._current = None
            if events:
                post_event("evStopped")

    def _reset(self):
        self._scripts.clear()
        self._default = dict(DEFAULT_FIELDS)


SERVICES = Services()


@core.on_reset
def _reset():
    SERVICES._reset()


class _Alarm:
    """A one-shot call at a virtual time, held by its service (the loop holds it weakly)."""

    def __init__(self, fn):
        self._fn = fn
        self._gen = None

    def arm(self, due):
        self._gen = core.LOOP._arm(self, max(due, core.LOOP.now))

    def cancel(self):
        self._gen = None

    def _fire(self):
        self._gen = None
        self._fn()


class ScriptedService:
    def __init__(self, ref, fields):
        self.ref = ref
        self.fields = fields
        self.started_ms = core.LOOP.now
        self._base_pts = 0
        self._base_ms = None        # when the position last started to run
        self._paused = False
        self._ended = False
        self._eof_sent = False
        self._alarms = []
        self._eof = _Alarm(self._check_eof)

    # life (the navigation starts and ends it)
    def _begin(self):
        for ms, name in self.fields["events"] or ():
            alarm = _Alarm(lambda name=name: post_event(name))
            alarm.arm(self.started_ms + int(ms))
            self._alarms.append(alarm)
        self._schedule_eof()

    def _end(self):
        self._ended = True
        self._eof.cancel()
        for alarm in self._alarms:
            alarm.cancel()

    # the play position on the virtual clock
    def _running_from(self):
        delay = self.fields["start_delay"]
        if delay is None or self.fields["fails"] is not None:
            return None
        return self.started_ms + int(delay)

    def _started(self):
        start = self._running_from()
        return start is not None and core.LOOP.now >= start

    def _length(self):
        length = self.fields["length"]
        return None if length is None else int(length)

    def _last(self):
        """The last position the film reaches, or None without a length."""
        length = self._length()
        return None if length is None else max(0, length - int(self.fields["end_gap"] or 0))

    def position(self):
        if not self._started():
            return None
        if self._base_ms is None:
            self._base_ms = self._running_from()
        if self._paused:
            return self._base_pts
        pos = self._base_pts + (core.LOOP.now - self._base_ms) * TICKS_PER_MS
        last = self._last()
        if last is None or pos <= last:
            return pos
        return max(last, self._base_pts)    # it stops there (a length that shrank keeps the position)

    def _set_position(self, pts):
        self._base_pts = pts
        self._base_ms = core.LOOP.now
        self._eof_sent = False
        self._schedule_eof()

    def _schedule_eof(self):
        self._eof.cancel()
        last = self._last()
        start = self._running_from()
        if self._ended or self._paused or not self.fields["auto_eof"] or last is None or start is None:
            return
        if not self._started():
            due = start + -(-last // TICKS_PER_MS)
        else:
            due = core.LOOP.now + -(-(last - self.position()) // TICKS_PER_MS)
        self._eof.arm(due)

    def _check_eof(self):
        if self._ended or self._eof_sent:
            return
        last = self._last()
        if last is not None and self.position() is not None and self.position() >= last:
            self._eof_sent = True
            post_event("evEOF")
        else:
            self._schedule_eof()

    # interfaces
    def seek(self):
        return _Seek(self) if self.fields["seek"] else None

    def pause(self):
        return _Pause(self) if self.fields["pause"] else None

    def info(self):
        return _Info(self) if self.fields["info"] else None

    # The audio-track, audio-channel and subtitle interfaces follow here, on the service fields "tracks",
    # "channel_value" and "subtitles".


class _Seek:
    def __init__(self, service):
        self._s = service

    def __bool__(self):
        return True

    def getLength(self):
        length = self._s._length()
        if length is None or not self._s._started():
            return (-1, 0)
        return (0, length)

    def getPlayPosition(self):
        pos = self._s.position()
        if pos is None:
            return (-1, 0)
        return (0, int(pos))

    def seekTo(self, pts):
        core.check_thread("seekTo")
        core.record("service.seek", pts=pts)
        last = self._s._last() or 0
        self._s.position()
        self._s._set_position(max(0, min(int(pts), last)))
        return 0

    def seekRelative(self, direction, pts):
        core.record("service.seek", pts=pts, direction=direction)
        pos = self._s.position() or 0
        return self.seekTo(pos + direction * pts)

    def isCurrentlySeekable(self):
        seekable = self._s.fields["seekable"]
        return 3 if seekable is True else int(seekable or 0)


class _Pause:
    def __init__(self, service):
        self._s = service

    def __bool__(self):
        return True

    def pause(self):
        core.record("service.pause")
        pos = self._s.position()
        if pos is not None:
            self._s._base_pts, self._s._base_ms = pos, core.LOOP.now
        self._s._paused = True
        self._s._schedule_eof()
        return 0

    def unpause(self):
        core.record("service.unpause")
        pos = self._s.position()
        self._s._paused = False
        if pos is not None:
            self._s._base_pts, self._s._base_ms = pos, core.LOOP.now
        self._s._schedule_eof()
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
        v = self._s.fields["info_int"]
        return _default_info_int() if v is None else v

    def _strs(self):
        return self._s.fields["info_str"] or {}

    def getInfo(self, key):
        if key in self._strs():
            return -2
        return self._ints().get(key, -1)

    def getInfoString(self, key):
        from enigma import iServiceInformation as I
        failure = self._s.fields["fails"]
        if failure is not None and key == I.sUser + 12:
            return failure
        return self._strs().get(key, "")

    def getName(self):
        return self._s.ref.getName()


# The audio-track, audio-channel and subtitle interfaces live in a module of their own.
from hostsim import tracks as _tracks  # noqa: E402

_tracks.add_interfaces(ScriptedService)
