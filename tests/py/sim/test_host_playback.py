"""Stand-in stage of the player screen: the service read from the played file with ffprobe,
service events and the active-infobar rule, InfoBarSeek, stopping and restoring, the subtitle
plugin's mix-ins with their state, the player package's points store, reachability and stream
checks, WebVTT converter and release-name parser, and the message box's time-out."""
import http.server
import json
import os
import random
import subprocess
import threading

import pytest
from enigma import eServiceReference, iPlayableService as E, iServiceInformation as I

from fresh import run_fresh
from waits import RUN_BOUND

TICKS = 90000


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True, timeout=RUN_BOUND)


@pytest.fixture(scope="module")
def film(tmp_path_factory):
    """Two seconds of 320x240 video at 25 frames, English and Croatian sound, an English SubRip
    track."""
    d = tmp_path_factory.mktemp("media")
    srt = d / "in.srt"
    srt.write_text("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n")
    path = d / "Film.mkv"
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
           "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi", "-i", "sine=frequency=880:duration=2",
           "-i", str(srt), "-map", "0", "-map", "1", "-map", "2", "-map", "3",
           "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-c:s", "srt",
           "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=hrv", "-metadata:s:s:0", "language=eng",
           "--", str(path))
    return str(path)


def play(host, path):
    host.session.nav.playService(eServiceReference(4097, 0, path))
    return host.session.nav.getCurrentService()


# ---------------------------------------------------------------- the service of a real file

def test_a_played_file_answers_with_its_own_streams(host, film):
    s = play(host, film)
    assert s.fields["tracks"] == [("eng", "AAC"), ("hrv", "AAC")]
    assert s.fields["subtitles"] == [(2, 0, 4, 0, "eng")]
    info = s.info()
    assert (info.getInfo(I.sVideoWidth), info.getInfo(I.sVideoHeight), info.getInfo(I.sFrameRate),
            info.getInfo(I.sVideoType)) == (320, 240, 25000, 1)
    host.advance(500)
    assert abs(s.seek().getLength()[1] - 2 * TICKS) < TICKS // 10


def test_a_script_overrides_what_the_file_says(host, film):
    host.service.script(film, tracks=[("deu", "AC3")], start_delay=0)
    s = play(host, film)
    assert s.fields["tracks"] == [("deu", "AC3")] and s.fields["subtitles"] == [(2, 0, 4, 0, "eng")]
    assert s.seek().getPlayPosition() == (0, 0)


# Bytes no back-end knows: their start is no container's (checked in the table below).
RANDOM = random.Random(76).randbytes(64 * 1024)
UNKNOWN = "Could not determine type of stream."
NO_DECODER = "No decoder available for the streams of this file."


def service_events(host):
    return [e.event for e in host.events("service.event")]


@pytest.mark.parametrize("name,content,reason", [
    ("Random.mkv", RANDOM, UNKNOWN),
    ("Random.mp3", RANDOM, UNKNOWN),                     # ffprobe names an MP3 stream in it
    ("Text.mkv", b"not a film at all" * 100, UNKNOWN),
    ("Empty.mkv", b"", UNKNOWN),
    ("Header.mkv", b"\x1a\x45\xdf\xa3" + RANDOM, NO_DECODER),  # Matroska's start, nothing after it
    ("Tagged.mp3", b"ID3" + RANDOM, NO_DECODER),         # ffprobe: MP3, no rate, no channels
], ids=lambda v: v if isinstance(v, str) and len(v) < 40 else "")
def test_a_file_gstreamer_cannot_play_never_starts_and_only_a_missing_decoder_is_said(host, tmp_path, name,
                                                                                     content, reason):
    bad = tmp_path / name
    bad.write_bytes(content)
    s = play(host, str(bad))
    assert service_events(host) == []
    host.advance(60000)
    assert s.seek().getPlayPosition() == (-1, 0) and s.seek().getLength() == (-1, 0)
    # its bus handler only logs a type it cannot tell; a missing decoder comes after its start
    assert service_events(host) == ([E.evStart, E.evUser + 12] if reason == NO_DECODER else [])
    assert s.info().getInfoString(I.sUser + 12) == reason


def test_gstreamer_says_nothing_of_a_file_it_cannot_read(host):
    s = play(host, "/proc/self/mem")                 # it opens, and its first read fails
    host.advance(60000)
    assert service_events(host) == [] and s.seek().getPlayPosition() == (-1, 0)
    assert s.info().getInfoString(I.sUser + 12) == "Could not open resource for reading."


def test_an_application_player_says_why_it_cannot_play_without_a_start(host, tmp_path):
    bad = tmp_path / "Random.mkv"
    bad.write_bytes(RANDOM)
    host.session.nav.playService(eServiceReference(5002, 0, str(bad)))
    host.advance(60000)
    assert service_events(host) == [E.evUser + 12]


def test_the_dvb_back_end_fails_a_file_without_programme_after_its_start(host, tmp_path):
    bad = tmp_path / "Random.ts"
    bad.write_bytes(RANDOM)
    host.session.nav.playService(eServiceReference(1, 0, str(bad)))
    host.advance(60000)
    assert service_events(host) == [E.evStart, E.evTuneFailed]
    assert host.session.nav.getCurrentService().seek().getPlayPosition() == (-1, 0)


def test_a_script_decides_for_its_own_file(host, tmp_path):
    bad = tmp_path / "Scripted.mkv"
    bad.write_bytes(RANDOM)
    host.service.script(str(bad), start_delay=0)
    s = play(host, str(bad))
    host.run_pending()
    assert s.seek().getPlayPosition() == (0, 0) and E.evUser + 12 not in service_events(host)


def test_a_real_film_is_no_failure(host, film):
    play(host, film)
    host.advance(1000)
    assert service_events(host) == [E.evStart, E.evUpdatedInfo]


@pytest.mark.parametrize("head,known", [
    (b"\x1a\x45\xdf\xa3", True),
    (b"\0\0\0\x20ftypisom", True),
    (b"RIFF\0\0\0\0AVI ", True),
    (b"\xff\xfb\x90\x64", True),                          # an MP3 frame
    (b"\xff\xf1\x50\x80", True),                          # an ADTS AAC frame
    (b"\xff\xfb\xf0\x64", False),                         # a frame sync with a bad bit rate
    (b"\x47" + bytes(187) + b"\x47" + bytes(200), True),   # two transport stream packets
    (b"\x47" + bytes(400), False),                          # one sync byte is no stream
    (RANDOM[:16], False),
], ids=["mkv", "mp4", "avi", "mp3", "adts", "bad-rate", "ts", "one-sync", "random"])
def test_the_first_bytes_the_back_ends_know(tmp_path, head, known):
    from hostsim import service
    f = tmp_path / "f"
    f.write_bytes(head + bytes(8))
    assert (service.sniff(str(f)) is None) == known
    assert service.sniff(str(tmp_path / "missing")) == "Could not open resource for reading."


# ---------------------------------------------------------------- events and trackers

class Watcher:
    def __init__(self, host, infobar=False):
        from Components.ServiceEventTracker import InfoBarBase, ServiceEventTracker
        from Screens.Screen import Screen
        self.seen = []
        watcher = self

        class Plain(Screen):
            skin = '<screen name="EventWatcher" size="10,10"/>'

            def __init__(self, session):
                Screen.__init__(self, session)
                if infobar:
                    InfoBarBase.__init__(self)
                self.tracker = ServiceEventTracker(screen=self, eventmap={
                    e: (lambda e=e: watcher.seen.append(e))
                    for e in (E.evStart, E.evUpdatedInfo, E.evStopped, E.evEOF, E.evUser + 10)})

        Kind = type("InfoBarWatcher", (Plain, InfoBarBase), {}) if infobar else Plain
        self.screen = host.open(Kind)


def test_starting_stopping_and_the_end_of_a_film_reach_the_trackers(host):
    w = Watcher(host)
    host.service.script("/m/a.ts", length=3 * TICKS, start_delay=500)
    play(host, "/m/a.ts")
    host.advance(499)
    assert w.seen == []                  # GStreamer's bus says it is ready once it has a position
    host.advance(1)
    assert w.seen == [E.evStart, E.evUpdatedInfo]
    host.advance(2959)                   # the last position is a frame (40 ms) below the length
    assert E.evEOF not in w.seen
    host.advance(1)
    assert w.seen[-1] == E.evEOF
    host.session.nav.stopService()
    host.run_pending()
    assert w.seen[-1] == E.evStopped
    host.advance(10000)
    assert w.seen.count(E.evEOF) == 1


def test_the_dvb_back_end_signals_its_start_inside_play_service(host):
    w = Watcher(host)
    host.service.script("/m/a.ts", length=3 * TICKS)
    host.session.nav.playService(eServiceReference(1, 0, "/m/a.ts"))
    assert w.seen == [E.evStart]
    host.run_pending()
    assert w.seen == [E.evStart, E.evUpdatedInfo]


def test_the_events_of_a_service_stopped_at_once_reach_no_tracker(host, tmp_path):
    w = Watcher(host)
    bad = tmp_path / "Header.mkv"
    bad.write_bytes(b"\x1a\x45\xdf\xa3" + RANDOM)      # GStreamer's start and its error, posted
    host.session.nav.playService(eServiceReference(1, 0, "/m/a.ts"))
    play(host, str(bad))
    host.session.nav.stopService()
    host.advance(1000)
    assert w.seen == [E.evStart, E.evStopped]            # the DVB back-end's, inside playService


def test_the_end_moves_with_seeks_and_pauses_and_scripted_events_fire(host):
    w = Watcher(host)
    host.service.script("/m/b.ts", length=10 * TICKS, start_delay=0, events=[(1500, E.evUser + 10)])
    s = play(host, "/m/b.ts")
    host.advance(2000)
    assert w.seen[-1] == E.evUser + 10
    s.pause().pause()
    host.advance(20000)
    assert E.evEOF not in w.seen
    s.pause().unpause()
    s.seek().seekTo(9 * TICKS)
    host.advance(959)
    assert E.evEOF not in w.seen
    host.advance(1)
    assert w.seen[-1] == E.evEOF
    s.seek().seekTo(0)                   # back from the end: a second end comes
    host.advance(10000)
    assert w.seen.count(E.evEOF) == 2
    host.service.fire("evUpdatedInfo")
    host.run_pending()
    assert w.seen[-1] == E.evUpdatedInfo


def test_only_the_active_infobar_hears_events(host):
    plain = Watcher(host)
    lower = Watcher(host, infobar=True)
    upper = Watcher(host, infobar=True)
    host.service.fire("evUpdatedInfo")
    host.run_pending()
    assert (plain.seen, lower.seen, upper.seen) == ([E.evUpdatedInfo], [], [E.evUpdatedInfo])
    upper.screen.close()
    host.run_pending()
    host.service.fire("evStopped")
    host.run_pending()
    assert (plain.seen[-1], lower.seen) == (E.evStopped, [E.evStopped])


def test_an_error_in_an_event_handler_is_a_crash(host):
    from Components.ServiceEventTracker import ServiceEventTracker
    ServiceEventTracker(screen=host.session.infobar, eventmap={E.evUser + 11: lambda: 1 / 0})
    host.service.fire(E.evUser + 11)
    with host.expect_crash() as crashes:
        host.run_pending()
    assert "ZeroDivisionError" in crashes[0]


def test_stopping_and_playing_the_previous_service_again(host):
    nav = host.session.nav
    live = nav.getCurrentlyPlayingServiceReference()
    play(host, "/m/c.ts")
    nav.stopService()
    assert nav.getCurrentService() is None and nav.getCurrentlyPlayingServiceReference() is None
    nav.playService(live)
    assert nav.getCurrentlyPlayingServiceReference() is live and nav.getCurrentService().ref is live
    assert [e.path for e in host.events("nav.play")] == ["/m/c.ts", ""]
    assert len(host.events("nav.stop")) == 1
    host.advance(200 * 60 * 1000)          # a live channel never ends
    assert not [e for e in host.events("service.event") if e.event == E.evEOF]


# ---------------------------------------------------------------- InfoBarSeek

def seek_screen(host, **fields):
    from Components.ServiceEventTracker import InfoBarBase
    from Screens.InfoBarGenerics import InfoBarSeek
    from Screens.Screen import Screen

    class Player(Screen, InfoBarBase, InfoBarSeek):
        skin = '<screen name="SeekPlayer" size="10,10"/>'

        def __init__(self, session):
            Screen.__init__(self, session)
            InfoBarBase.__init__(self, steal_current_service=True)
            self.asked = []
            self.ended = []
            InfoBarSeek.__init__(self)

        def setSeekState(self, state):
            self.asked.append(state)
            return InfoBarSeek.setSeekState(self, state)

        def doEofInternal(self, playing):
            self.ended.append(playing)

    host.service.script("/m/seek.ts", **fields)
    play(host, "/m/seek.ts")
    p = host.open(Player)
    host.run_pending()                  # GStreamer's start reaches it
    return p


def test_seek_states_reach_the_service_and_overrides(host):
    p = seek_screen(host, start_delay=0)
    p.pauseService()
    assert p.seekstate == p.SEEK_STATE_PAUSE and host.events("service.pause")
    p.playpauseService()
    assert p.seekstate == p.SEEK_STATE_PLAY and host.events("service.unpause")
    assert p.asked == [p.SEEK_STATE_PLAY, p.SEEK_STATE_PAUSE, p.SEEK_STATE_PLAY]    # its start first
    assert p.isSeekable() and p.getSeek() is not None
    # FF and REW step through the host's winding states, from playing and from a pause
    steps = [("FF", ">> 2x"), ("FF", ">> 4x"), ("REW", ">> 2x"), ("REW", ">"), ("REW", "<< 1x"),
             ("REW", "<< 2x"), ("FF", ">")]
    for key, state in steps:
        host.press(key)
        assert p.seekstate[3] == state, key
    p.pauseService()
    host.press("FF")
    assert p.seekstate[3] == "/8"
    host.press("REW")
    assert p.seekstate == p.SEEK_STATE_PAUSE and len(host.events("service.seekFwd")) == 4


def test_a_service_that_seeks_but_cannot_wind_says_so_once(host):
    from Screens.MessageBox import MessageBox
    p = seek_screen(host, start_delay=0, seekable=1)
    assert host.press("FF") is not None
    box = host.top()
    assert isinstance(box, MessageBox) and box.text.startswith("No fast winding possible yet")
    box.close()
    host.run_pending()
    assert host.press("REW") is None and host.top() is p and p.seekstate == p.SEEK_STATE_PLAY


def test_the_seek_map_is_the_hosts(host):
    # lib/python/Screens/InfoBarGenerics.py InfoBarSeek of the receiver's family: ten actions over
    # the given context at priority -1, enabled while the service can seek; the seekdef digits
    # jump relatively, a held FF opens the seek bar, a held side key the manual seek
    p = seek_screen(host, start_delay=0, length=600 * TICKS)
    m = p["SeekActions"]
    assert (m.contexts, m.prio, m.enabled) == (["InfobarSeekActions"], -1, True)
    assert sorted(m.actions) == sorted(["playpauseService", "pauseService", "unPauseService", "okButton",
                                        "seekFwd", "seekFwdManual", "seekBack", "seekBackManual",
                                        "SeekbarFwd", "SeekbarBack"])
    host.advance(100 * 1000)
    host.press("6")
    assert host.service.current().seek().getPlayPosition()[1] == 160 * TICKS
    assert host.press("OK") is None                # unPauseService while playing lets the key go on
    host.hold("FF")
    host.hold("LEFT")
    assert len(host.events("service.seekbar")) == 1 and len(host.events("service.seekBackManual")) == 1
    bar = host.top()
    assert type(bar).__name__ == "Seekbar" and bar.getTitle() == "Seek"
    host.press("EXIT")
    assert host.top() is p
    host.service.script("/m/live.ts", seekable=False, start_delay=0)
    play(host, "/m/live.ts")
    host.run_pending()
    assert not p["SeekActions"].enabled and p.asked[-1] == p.SEEK_STATE_PLAY    # its start


def test_a_service_that_cannot_pause_or_seek(host):
    p = seek_screen(host, start_delay=0, pause=False, seekable=False)
    p.seekstate = p.SEEK_STATE_PAUSE
    assert p.setSeekState(p.SEEK_STATE_PAUSE) is False and p.seekstate == p.SEEK_STATE_PLAY
    host.service.fire("evSeekableStatusChanged")
    host.run_pending()
    assert p.asked[-1] == p.SEEK_STATE_PLAY and not p.isSeekable()
    host.service.fire("evEOF")
    host.run_pending()
    assert p.ended == [True]
    host.session.nav.stopService()
    assert p.setSeekState(p.SEEK_STATE_PAUSE) is False


# ---------------------------------------------------------------- the subtitle plugin

def _subtitle_mixins_keep_state():
    import tempfile
    import hostsim
    hostsim.start()
    from Plugins.Extensions.SubsSupport.subtitles import SubsSupport, SubsSupportStatus

    class Player(SubsSupportStatus, SubsSupport):
        pass
    p = Player.__new__(Player)
    try:
        SubsSupportStatus.__init__(p, useSubclassKeymap=False)
        SubsSupport.__init__(p, embeddedSupport=True, searchSupport=True, useSubclassKeymap=False)
    except TypeError:
        SubsSupportStatus.__init__(p)
        SubsSupport.__init__(p, embeddedSupport=True, searchSupport=True)
    assert not p.isSubsLoaded() and p.getSubsPath() is None and p.getSubsDelay() == 0
    try:
        p.loadSubs("/no/such.srt")
    except OSError:
        pass
    else:
        raise AssertionError("a missing file loads nothing")
    with tempfile.NamedTemporaryFile("w", suffix=".srt", delete=False) as f:
        f.write("1\n00:00:00,000 --> 00:00:01,000\nHi\n")
    p.loadSubs(f.name, newService=False)
    p.setSubsDelay(1400)
    p.setSubsFps(23.976)
    assert (p.isSubsLoaded(), p.getSubsPath(), p.getSubsDelay(), p.getSubsFps()) == (True, f.name, 1400, 23.976)
    p.playAfterSeek()
    p.enableSubtitle((2, 0, 4, 0, "eng"))
    assert p.selected_subtitle == (2, 0, 4, 0, "eng") and p.subtitle_window.shown
    p.enableSubtitle(None)
    assert p.selected_subtitle is None and not p.subtitle_window.shown
    p.exitSubs()
    assert not p.isSubsLoaded()
    calls = [e.kind.rsplit(".", 1)[1] for e in hostsim.host().events("outside.subtitles")]
    assert calls == ["loadSubs", "loadSubs", "setSubsDelay", "setSubsFps", "playAfterSeek", "enableSubtitle",
                     "enableSubtitle", "exitSubs"]
    os.unlink(f.name)


@pytest.mark.parametrize("variant", ["full", "partial", "oldapi"])
def test_subtitle_mixins_keep_state(variant):
    run_fresh(_subtitle_mixins_keep_state, {"KIV_SIM_SUBSSUPPORT": variant})


# ---------------------------------------------------------------- the points store

POINTS = "/etc/enigma2/kiv/kivplayer_points.json"


def write(stuff, title, last, percent, save):
    return stuff.nestedJsonConfigWrite(POINTS, master_key=title, lastPlayedPosition=last, percent=percent,
                                       saveUserPosition=save)


def test_points_store_records(host):
    from Tools.KIVplayer import stuff
    assert stuff.nestedJsonConfigRead(POINTS, master_key="Film") == ""
    assert write(stuff, "Film", "9000000", "12.50", "no") is True
    assert write(stuff, "Film", 9100000, 0, 9100000) is True
    assert write(stuff, "Other", "7000000", "1.00", "no") is True
    assert stuff.nestedJsonConfigRead(POINTS, master_key="Film") == {
        "last position": 9100000, "percent": 0, "bookmarks": [9100000]}
    assert write(stuff, "Film", 1, 0, "[]") is True
    assert stuff.nestedJsonConfigRead(POINTS, master_key="Film")["bookmarks"] == []
    data = json.loads(host.root.read(POINTS))
    assert set(data) == {"Film", "Other"} and data["Other"]["last position"] == "7000000"
    assert os.listdir(os.path.dirname(host.root.map(POINTS))) == ["kivplayer_points.json"]


def test_points_store_replaces_the_file_and_keeps_a_damaged_one_aside(host):
    from Tools.KIVplayer import stuff
    host.root.write(POINTS, "{not json")
    before = os.stat(host.root.map(POINTS)).st_ino
    assert stuff.nestedJsonConfigRead(POINTS, master_key="Film") == ""
    assert write(stuff, "Film", "9000000", "1.00", "no") is True
    assert host.root.read(POINTS + ".bak") == "{not json"
    assert os.stat(host.root.map(POINTS)).st_ino != before
    assert json.loads(host.root.read(POINTS)) == {"Film": {"last position": "9000000", "percent": "1.00",
                                                           "bookmarks": []}}
    host.root.write(POINTS, json.dumps({"Film": "no record", "Other": {"last position": 5}}))
    assert stuff.nestedJsonConfigRead(POINTS, master_key="Film") == ""
    assert write(stuff, "Film", "1", "0.0", "no") is True
    assert json.loads(host.root.read(POINTS))["Other"] == {"last position": 5}
    stuff.write_fail = "disk full"
    assert write(stuff, "Film", "2", "0.0", "no") == "disk full"
    assert json.loads(host.root.read(POINTS))["Film"]["last position"] == "1"


def test_a_store_that_cannot_be_written_answers_why(host):
    from Tools.KIVplayer import stuff
    host.root.write("/etc/enigma2/kiv", "a file where the folder should be")
    answer = write(stuff, "Film", "1", "0.0", "no")
    assert answer is not True and "Error" in answer


# ---------------------------------------------------------------- reachability, streams, WebVTT, names

class Server:
    """A loopback HTTP server: path -> (status, whether it answers only when the server closes)."""

    def __init__(self, routes):
        closing = self.closing = threading.Event()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                status, hangs = routes.get(self.path, (404, False))
                if hangs:
                    closing.wait()
                self.send_response(status)
                self.end_headers()
                self.wfile.write(b"x")

            def log_message(self, *a):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.base = "http://127.0.0.1:%d" % self.httpd.server_address[1]

    def close(self):
        self.closing.set()
        self.httpd.shutdown()
        self.httpd.server_close()


def test_reachability_and_stream_checks(host, tmp_path):
    from Tools.KIVplayer import stuff
    assert stuff.haveInternet("8.8.8.8", timeout=1) is False
    stuff.internet = True
    assert stuff.haveInternet("8.8.8.8", timeout=1) is True
    assert host.events("outside.stuff.haveInternet")[0].address == "8.8.8.8"
    local = tmp_path / "a.mkv"
    local.write_bytes(b"x")
    server = Server({"/live.ts": (200, False), "/slow.ts": (200, True)})
    try:
        # a time-out long enough for any answer; a short one where no answer comes
        cases = [(str(local), True, 60), (str(tmp_path / "gone.mkv"), False, 60),
                 (server.base + "/live.ts", True, 60), (server.base + "/none.ts", False, 60),
                 (server.base + "/slow.ts", False, 1),
                 ("http://example.invalid/a.ts", False, 1)]
        for source, answer, timeout in cases:
            assert stuff.isFileAliveRequests(source, timeout=timeout, stream=True, allow_redirects=True,
                                             verify=False, debug=False) is answer, source
    finally:
        server.close()
    stuff.alive["rtmp://host/live"] = True
    assert stuff.isFileAliveRequests("rtmp://host/live", timeout=1) is True


def test_webvtt_becomes_subrip_beside_it(host, tmp_path):
    from Tools.KIVplayer import stuff
    vtt = tmp_path / "Film.en.vtt"
    vtt.write_text("WEBVTT\n\nNOTE a comment\n\n00:01.500 --> 00:03.000 align:start\nHello\nthere\n\n"
                   "cue-2\n01:02:03.004 --> 01:02:05.000\nBye\n")
    stuff.vtt_to_srt(str(vtt))
    assert (tmp_path / "Film.en.srt").read_text() == (
        "1\n00:00:01,500 --> 00:00:03,000\nHello\nthere\n\n2\n01:02:03,004 --> 01:02:05,000\nBye\n")
    assert host.events("outside.stuff.vtt_to_srt")[0].path == str(vtt)


@pytest.mark.parametrize("name,parsed", [
    ("The.Film.2019.1080p.BluRay.mkv", {"title": "The Film", "year": 2019}),
    ("Show.S01E02.720p.WEB-DL.mkv", {"title": "Show", "season": 1, "episode": 2}),
    ("Show_Name_S12E105.mkv", {"title": "Show Name", "season": 12, "episode": 105}),
    ("Film.mkv", {"title": "Film"}),
    ("", {}),
])
def test_release_names(name, parsed):
    from Tools.KIVplayer import PTN
    assert PTN.parse(name) == parsed


def test_message_box_time_out(host):
    from Screens.MessageBox import MessageBox
    got = []
    host.open_with_callback(got.append, MessageBox, "Decode error", type=MessageBox.TYPE_INFO, timeout=10)
    host.advance(9999)
    assert got == [] and isinstance(host.top(), MessageBox)
    host.advance(1)
    assert got == [True] and host.top() is host.session.infobar
    host.open_with_callback(got.append, MessageBox, "Sure?", timeout=2, default=False)
    host.advance(2000)
    assert got == [True, False]
