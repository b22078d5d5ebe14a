"""The player screen from opened to playing and back: the play step, the start check, the
stream probe and the broadcast-error clip, subtitles at the start, the TMDb worker's start,
Exit and its question, the one way out (stopService) and the back-end's events."""
import os
import random

import pytest
from enigma import iPlayableService as E, iServiceInformation as I

from screen_support import (LONG, POINTS, TICKS, bar_visible, closed, film, film_source, half_played, mark,  # noqa: F401
                            no_stream_check, open_player, playing, position, scripted, start, workers_done)

SRT = "1\n00:00:00,000 --> 00:00:01,000\nHello\n"


def live(host):
    return host.session.nav.getCurrentlyPlayingServiceReference()


def service_events(host):
    return [e.event for e in host.events("service.event")]


def test_a_film_starts(host, kp, film):
    host.root.write("/tmp/temp.jpg", "old poster")
    with open(film[:-4] + ".srt", "w") as f:
        f.write(SRT)
    scripted(host, film)
    p = open_player(host, kp, film, "Film (2019)")
    host.advance(200)
    assert not host.root.exists("/tmp/temp.jpg")
    (played,) = host.events("nav.play")
    assert (played.type, played.flags, played.path, played.name) == (4097, 0, film, "Film (2019)")
    assert host.events("outside.stuff.isFileAliveRequests")[0].timeout == 3
    host.advance(999)
    # GStreamer's evStart came with the position, and the seek mix-in set the play state: the
    # notice stays until the start check sees the position
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and p.cacheDialog.Shown and not p["actions"].enabled
    host.advance(1)
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and not p.cacheDialog.Shown and p["actions"].enabled
    assert p["msg"].getText() == "Play" and p["endsat"].instance.isVisible()
    assert [e.path for e in host.events("outside.subtitles.loadSubs")] == [film[:-4] + ".srt"]
    assert not p.checkIsServiceStartedForReal_timer.isActive()
    host.advance(200)
    assert host.events("outside.stuff.nestedJsonConfigRead")          # the resume check ran
    host.advance(6200 - 1400 - 1)
    assert bar_visible(p)
    host.advance(1)
    assert not p.shown and not p.instance.isVisible()


def test_without_the_resume_setting_no_resume_check(host, kp, film):
    from Components.config import config
    config.plugins.kivplayer.checkifalreadywatched.value = "0"
    playing(host, kp, film)
    host.advance(1000)
    assert not host.events("outside.stuff.nestedJsonConfigRead")


@pytest.mark.parametrize("probe,dead", [(True, True), (False, False)])
def test_a_stream_that_does_not_answer(host, kp, probe, dead):
    from Components.config import config
    config.plugins.kivplayer.checkifstreamexists.value = probe
    url = "http://example.invalid/live.ts"
    host.service.script(url, length=LONG)
    host.service.script(kp._BROADCAST_ERROR, length=LONG)
    p = open_player(host, kp, url, "Live")
    start(host, p)
    (played,) = host.events("nav.play")
    assert (played.path, played.name) == ((kp._BROADCAST_ERROR, "Live") if dead else (url, "Live"))
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY
    host.advance(71000)
    p.stopService()
    host.run_pending()
    assert closed(p)
    assert bool(host.events("outside.stuff.nestedJsonConfigWrite")) is not dead
    assert bool(host.events("outside.stuff.nestedJsonConfigRead")) is not dead


def said_on_closing(host, text):
    from Screens.MessageBox import MessageBox
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_ERROR and box.text == text


def test_no_source_closes_the_player_and_says_so(host, kp, capfd):
    before = live(host)
    p = open_player(host, kp, None, "Nothing")
    host.advance(200)
    host.run_pending()
    assert closed(p) and live(host) is before
    assert "KIVplayer - KIVplayer.play: could not start (none): no source" in capfd.readouterr().out
    said_on_closing(host, "There is nothing to play.")


def test_a_film_that_never_starts_keeps_waiting(host, kp, tmp_path):
    bad = tmp_path / "Broken.mkv"
    bad.write_bytes(b"no film in here" * 64)
    (tmp_path / "Broken.srt").write_text(SRT)
    host.service.script(str(bad), start_delay=None)      # a back-end that says nothing
    p = open_player(host, kp, str(bad), "Broken")
    host.advance(10200)
    assert p.state == 0 and p.cacheDialog.Shown and p.checkIsServiceStartedForReal_timer.isActive()
    assert len(host.events("outside.subtitles.loadSubs")) == 10


@pytest.mark.parametrize("local_first,local,given,loaded", [
    (True, True, True, "local"),
    (True, False, True, "given"),
    (False, True, True, "given"),
    (False, True, False, None),
    (True, False, False, None),
])
def test_subtitles_at_the_start(host, kp, film, tmp_path, local_first, local, given, loaded):
    from Components.config import config
    config.plugins.kivplayer.localsubtitlepriority.value = local_first
    paths = {"local": film[:-4] + ".srt", "given": str(tmp_path / "given.srt")}
    if local:
        open(paths["local"], "w").write(SRT)
    if given:
        open(paths["given"], "w").write(SRT)
    p = playing(host, kp, film, "Film", 4097, paths["given"])
    assert p.getSubsPath() == (paths[loaded] if loaded else None)


def test_a_given_subtitle_path_that_is_none_is_forgotten(host, kp, film):
    p = playing(host, kp, film, "Film", 4097, None)
    assert p.subsPath is None and p.state == kp.InfoBarSeek.SEEK_STATE_PLAY


@pytest.mark.parametrize("service,logged", [
    ("{film}", "{film}"),
    ("http://user:secret@example.invalid/a.ts", "http://***@example.invalid/a.ts"),
])
def test_a_start_that_fails_is_logged_said_and_closes(host, kp, film, no_stream_check, capfd, service, logged):
    service, logged = service.format(film=film), logged.format(film=film)
    before = live(host)
    p = open_player(host, kp, service, "Film", "no back-end")
    host.advance(200)
    host.run_pending()
    assert closed(p) and live(host) is before
    out = capfd.readouterr().out
    assert "KIVplayer.play: could not start %s: ValueError" % logged in out and "secret" not in out
    said_on_closing(host, "This file cannot be played.")


# Bytes no back-end knows (the stand-in's back-end reads the file's start as a receiver's does).
RANDOM = random.Random(76).randbytes(64 * 1024)
CANNOT = "This file cannot be played."


@pytest.mark.parametrize("backend,content,said,logged", [
    # GStreamer's evStart comes once play has returned, then it misses a decoder (Matroska's
    # start, nothing after it)
    (4097, b"\x1a\x45\xdf\xa3" + RANDOM, CANNOT + "\nNo decoder available for the streams of this file.",
     "__evPluginError: could not start"),
    (5002, RANDOM, CANNOT + "\nCould not determine type of stream.", "__evPluginError: could not start"),
    (1, RANDOM, CANNOT, "__evTuneFailed: could not start"),      # the DVB back-end: no programme in it
], ids=["gstreamer", "application player", "dvb"])
def test_a_film_the_back_end_says_it_cannot_play_is_said_and_the_player_leaves(host, kp, tmp_path, capfd, backend,
                                                                               content, said, logged):
    bad = tmp_path / "Random.mkv"
    bad.write_bytes(content)
    before = live(host)
    p = open_player(host, kp, str(bad), "Random", backend)
    assert p.cacheDialog.Shown                      # "Please wait..." while it starts
    notice, check = p.cacheDialog, p.checkIsServiceStartedForReal_timer
    host.advance(200)
    host.run_pending()
    assert closed(p) and live(host) is before and not check.isActive() and closed(notice)
    said_on_closing(host, said)
    assert logged in capfd.readouterr().out
    host.advance(5000)                              # nothing of the player comes back
    said_on_closing(host, said)


@pytest.mark.parametrize("source", ["unknown bytes", "unreadable"])
def test_a_film_gstreamer_cannot_read_waits_until_exit(host, kp, tmp_path, source):
    # the box's GStreamer only logs these errors: no event comes, the notice stays
    from Screens.MessageBox import MessageBox
    if source == "unknown bytes":
        path = tmp_path / "Random.mkv"
        path.write_bytes(RANDOM)
    else:
        path = "/proc/self/mem"                     # it opens, and its first read fails
    before = live(host)
    p = open_player(host, kp, str(path), "Random")
    host.advance(30200)
    assert not set(service_events(host)) - {E.evStopped}    # the previous service's stop only
    assert not closed(p) and p.cacheDialog.Shown and p.state == 0
    assert p.cacheDialog["message"].getText() == "Please wait..."
    assert p.checkIsServiceStartedForReal_timer.isActive()
    host.press("EXIT")                              # the notice goes
    host.press("EXIT")
    assert p.question == "EndProgram"
    host.press("OK")                                # "Yes"
    host.run_pending()
    assert closed(p) and live(host) is before and not isinstance(host.top(), MessageBox)


@pytest.mark.parametrize("backend,started", [(4097, [(50, "evStart")]), (1, [])],
                         ids=["evStart after play", "evStart inside playService"])
@pytest.mark.parametrize("event", ["evEOF", "evTuneFailed"])
def test_a_back_end_that_ends_or_fails_before_it_played_is_a_failed_start(host, kp, film, backend, started, event):
    # the host's seek mix-in sets the play state at every evStart: only a position tells a start
    scripted(host, film, start_delay=None, events=started + [(300, event)])
    p = open_player(host, kp, film, "Film", backend)
    check = p.checkIsServiceStartedForReal_timer
    host.advance(300)                               # played at 200 ms, its evStart at 250 ms or inside
    assert p.cacheDialog.Shown and not closed(p)
    assert (p.state == kp.InfoBarSeek.SEEK_STATE_PLAY) is (backend == 4097)
    host.advance(200)
    host.run_pending()
    assert closed(p) and not check.isActive()
    said_on_closing(host, CANNOT)
    assert not host.events("outside.stuff.nestedJsonConfigWrite")


@pytest.mark.parametrize("when", ["position before the check", "position lost after the check"])
def test_a_back_end_error_after_the_start_only_informs(host, kp, film, when):
    # once a position came the film plays: the error informs, and the player stays
    from Screens.MessageBox import MessageBox
    scripted(host, film, info_str={I.sUser + 12: "GStreamer plugin X not available!\n"})
    p = open_player(host, kp, film)
    if when == "position before the check":
        host.advance(700)
    else:
        start(host, p)
        host.service.current().fields["seek"] = False       # it can no longer be asked
    host.service.fire(E.evUser + 12)
    host.service.fire("evTuneFailed")
    host.run_pending()
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_INFO and not closed(p)
    host.advance(10000)
    assert host.top() is p and not closed(p)


def test_a_service_that_cannot_be_asked_for_its_position_is_said_on_closing(host, kp, film):
    scripted(host, film, seek=False)
    p = open_player(host, kp, film, "Film")
    start(host, p)
    host.run_pending()
    assert closed(p)
    said_on_closing(host, "This file cannot be played.")


@pytest.mark.parametrize("internet,setting,started", [(True, True, True), (False, True, False),
                                                      (True, False, False)])
def test_the_tmdb_worker_starts_with_internet_and_the_setting(host, kp, film, internet, setting, started):
    from Components.config import config
    from Tools.KIVplayer import stuff
    stuff.internet = internet
    config.plugins.kivplayer.downloadTMDbInfo.value = setting
    p = playing(host, kp, film)
    assert (p.downloadExtraThread.ident is not None) is started
    assert host.events("outside.stuff.haveInternet")[0].timeout == 1
    host.join_threads("TMDB-info")


# ---------------------------------------------------------------- Exit and the way out

def test_exit_three_times(host, kp, film):
    p = playing(host, kp, film)
    host.press("EXIT")
    assert not p.shown and not p.cacheDialog.Shown
    host.press("EXIT")
    assert p.cacheDialog.Shown and p.question == "EndProgram"
    assert p.cacheDialog["message"].getText() == "Do you really want to exit?"
    host.press("EXIT")
    assert not p.cacheDialog.Shown and not closed(p) and p["actions"].enabled
    at = position(host)
    host.advance(1000)
    assert position(host) == at + TICKS


def test_yes_to_exit_stores_the_point_and_plays_the_previous_service(host, kp, film):
    before = live(host)
    p = playing(host, kp, film)
    host.advance(70000)
    assert not p.shown                         # the bar went down by itself
    host.press("EXIT")
    host.press("OK")                           # "Yes" is marked
    host.run_pending()
    assert closed(p) and live(host) is before
    (write,) = host.events("outside.stuff.nestedJsonConfigWrite")
    assert (write.master_key, write.saveUserPosition) == ("Film (2019)", "no")
    assert int(write.lastPlayedPosition) >= 70 * TICKS


def test_exit_takes_the_offset_display_down_first(host, kp, film):
    p = playing(host, kp, film)
    p.dialogSubsOffset.setStatus("Delayed by: 200:neg")
    host.press("EXIT")
    host.press("EXIT")
    assert not p.dialogSubsOffset.Shown and not p.cacheDialog.Shown


@pytest.mark.parametrize("case,stored", [
    ("before the start", False), ("playing", True), ("paused", True), ("trailer", False), ("short", False),
])
def test_what_stopping_stores(host, kp, film, case, stored):
    title = "Film - Trailer" if case == "trailer" else "Film (2019)"
    scripted(host, film)
    p = open_player(host, kp, film, title)
    if case == "before the start":
        host.advance(600)
        host.press("EXIT")                     # the notice goes, the player's keys come back
    else:
        start(host, p)
        host.advance(5000 if case == "short" else 70000)
        if case == "paused":
            host.press("PAUSE")
            host.advance(5000)
    host.press("STOP")
    host.run_pending()
    assert closed(p)
    writes = host.events("outside.stuff.nestedJsonConfigWrite")
    assert bool(writes) is stored
    if stored:
        assert 70 * TICKS <= int(writes[0].lastPlayedPosition) <= 71 * TICKS


def test_the_end_of_the_film_closes_once_and_forgets_its_resume_point(host, kp, film):
    scripted(host, film, length=80 * TICKS)
    kp.UTIL.nestedJsonConfigWrite(kp._KIVPLAYER_POINTS_FILE, master_key="Film (2019)",
                                  lastPlayedPosition="6300000", percent="87.50", saveUserPosition="900000")
    p = open_player(host, kp, film)
    start(host, p)
    host.advance(200)
    assert p.question == "ResumePlay"
    host.press("EXIT")                                    # no to resuming at 00:01:10
    host.advance(80 * 1000)
    host.run_pending()
    assert closed(p) and len(host.events("screen.close")) == 1
    # the last position is a moment before the length: stored, it would be offered next time
    record = kp.UTIL.nestedJsonConfigRead(kp._KIVPLAYER_POINTS_FILE, master_key="Film (2019)")
    assert (record["last position"], record["percent"], record["bookmarks"]) == ("0", "0.0", ["900000"])
    p = open_player(host, kp, film)
    start(host, p)
    host.advance(200)
    assert not p.cacheDialog.Shown and p.question is None


@pytest.mark.parametrize("way", ["stream broke off", "stop key with the list up"])
def test_an_end_before_the_end_keeps_the_position(host, kp, film, way):
    p = half_played(host, kp, film)
    if way == "stream broke off":
        host.service.fire("evEOF")
    else:
        p.showME()
        mark(p, 6)
        host.press("OK")                                  # the subtitles menu
        assert p.cacheDialogPopUP.Shown
        host.press("STOP")
    host.run_pending()
    assert closed(p)
    (write,) = host.events("outside.stuff.nestedJsonConfigWrite")
    assert 100 * TICKS <= int(write.lastPlayedPosition) <= 101 * TICKS


def test_stop_then_end_of_file_closes_once(host, kp, film):
    p = playing(host, kp, film)
    host.press("STOP")
    host.service.fire("evEOF")
    p.stopService()
    host.run_pending()
    assert closed(p) and len(host.events("screen.close")) == 1 and len(host.events("nav.stop")) == 2


def test_a_step_that_fails_still_brings_the_previous_service_back(host, kp, film, monkeypatch, capfd):
    before = live(host)
    p = playing(host, kp, film)

    def broken():
        raise RuntimeError("the back-end hangs")
    monkeypatch.setattr(host.session.nav, "stopService", broken)
    host.press("STOP")
    host.run_pending()
    assert closed(p) and live(host) is before
    assert "KIVplayer.stopService: RuntimeError: the back-end hangs" in capfd.readouterr().out


def test_another_back_end_reloads_the_film(host, kp, film):
    from Tools.KIVplayer.reload import ReloadPlayer
    with open(film[:-4] + ".srt", "w") as f:
        f.write(SRT)
    p = playing(host, kp, film, "Film (2019)", 4097, "", "tt1", "/c.jpg", "About", "/movies", False)
    host.advance(70000)
    p.stopService(5002)
    host.run_pending()
    reload = host.top()
    assert isinstance(reload, ReloadPlayer)
    assert reload.args == (film, "Film (2019)", 5002, "", "tt1", "/c.jpg", "About", "/movies", False)
    assert p.player == 5002 and host.events("outside.subtitles.exitSubs")
    assert host.events("outside.stuff.nestedJsonConfigWrite")
    reload.close()                             # the old player goes with it
    host.run_pending()
    assert closed(p)


def test_closing_releases_the_overlays_and_timers(host, kp, film):
    p = playing(host, kp, film)
    host.press("DOWN")                         # the seek bar, and its two polling timers
    host.press("EXIT")
    host.press("EXIT")
    host.press("EXIT")                         # the question is up
    timers = [p.refreshSubtitleTimer, p.afterSeekTimer, p.checkIsWatched_timer]
    p.stopService()
    host.run_pending()
    assert closed(p) and host.dialogs(owner=p) == [] and len(host.events("dialog.delete")) == 4
    assert not any(t.isActive() for t in timers)
    for key in ("OK", "LEFT", "UP"):
        host.press(key)
    host.advance(10000)


def test_a_seekable_status_change_of_a_service_that_cannot_seek(host, kp, film):
    scripted(host, film, seekable=False)
    p = open_player(host, kp, film)
    host.advance(300)
    host.service.fire("evSeekableStatusChanged")
    host.run_pending()
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY


@pytest.mark.parametrize("event,key,value,text,logged", [
    (E.evUser + 10, I.sUser + 10, "DTS", "This receiver can't decode DTS streams!",
     "[__evAudioDecodeError] audio-codec DTS can't be decoded by hardware"),
    (E.evUser + 11, I.sVideoType, "VP9", "This receiver can't decode VP9 streams!",
     "[__evVideoDecodeError] video-codec VP9 can't be decoded by hardware"),
    (E.evUser + 12, I.sUser + 12, "Cannot open %s 100%", "Cannot open %s 100%", "[__evPluginError] Cannot open %s 100%"),
])
def test_back_end_errors_inform_for_ten_seconds(host, kp, film, capfd, event, key, value, text, logged):
    from Screens.MessageBox import MessageBox
    scripted(host, film, info_str={key: value})
    p = open_player(host, kp, film)
    start(host, p)
    host.service.fire(event)
    host.run_pending()
    box = host.top()
    assert isinstance(box, MessageBox) and (box.text, box.type, box.timeout) == (text, MessageBox.TYPE_INFO, 10)
    assert logged in capfd.readouterr().out
    host.advance(10000)
    assert host.top() is p and not closed(p) and p.state == kp.InfoBarSeek.SEEK_STATE_PLAY


def test_a_decode_error_at_start_keeps_the_keys_in_its_message(host, kp, film):
    from Screens.MessageBox import MessageBox
    from hostsim import keys
    host.root.write(POINTS, '{"Film (2019)": {"last position": "9000000", "percent": "12.50"}}')
    scripted(host, film, info_str={I.sUser + 10: "DTS"})
    p = open_player(host, kp, film)
    host.advance(600)                          # playing, the start check not yet through
    assert p.cacheDialog.Shown
    host.service.fire(E.evUser + 10)
    host.run_pending()
    box = host.top()
    assert isinstance(box, MessageBox) and not p.cacheDialog.Shown
    host.advance(2000)                         # the start check goes through under the message
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and p.question is None
    assert not any(keys.is_bound(p[m]) for m in ("actions", "dialogactions", "dialog_popup_menu"))
    for key in ("MENU", "YELLOW", "BLUE", "STOP"):      # GREEN: the message's "alwaysOK"
        host.press(key)
    host.run_pending()
    assert host.top() is box and not closed(p) and not p.cacheDialogPopUP.Shown and not p.cacheDialog.Shown
    host.press("OK")                           # the message goes: the player has its keys again
    host.run_pending()
    assert host.top() is p and keys.is_bound(p["actions"])
    host.advance(200)                          # and then the resume question has them
    assert p.cacheDialog.Shown and p.question == "ResumePlay" and keys.is_bound(p["dialogactions"])


@pytest.mark.parametrize("translated,shown", [
    ("Dekoder fehlt", "Dekoder fehlt"),
    ("100% kein %s hier, %s", "100% kein DTS hier, %s"),
])
def test_a_translation_of_any_shape_shows_the_codec(host, kp, film, monkeypatch, translated, shown):
    scripted(host, film, info_str={I.sUser + 10: "DTS"})
    p = open_player(host, kp, film)
    start(host, p)
    monkeypatch.setattr(kp, "_", lambda t: translated if t.startswith("This receiver") else t)
    host.service.fire(E.evUser + 10)
    host.run_pending()
    assert host.top().text == shown
    host.top().close(True)
    host.run_pending()
