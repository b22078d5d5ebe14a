"""The player screen's own keys: the infobar and its button bar (marker, captions, OK by button,
state and overlay, the direction keys), pause and resume, and the seek-bar cycle."""
import os
import sys

import pytest
from PIL import Image

from buildtree import REPO
from hostsim import pixmap_of

from screen_support import (LONG, TICKS, bar_visible, closed, film, film_source, mark, marker_on,  # noqa: F401
                            reached, open_player, playing, position, scripted, start, workers_done)

SRT = "1\n00:00:00,000 --> 00:00:01,000\nHello\n"


def test_left_and_right_move_the_mark_around_the_bar(host, kp, film):
    p = playing(host, kp, film)
    steps = [("LEFT", 7, "Settings"), ("RIGHT", 1, "Play"), ("RIGHT", 2, "Pause"), ("RIGHT", 3, "Stop"),
             ("LEFT", 2, "Pause")]
    for key, index, caption in steps:
        host.press(key)
        assert marker_on(kp, p, index) and p["msg"].getText() == caption, key
    host.advance(10000)                        # a side key cancelled the bar's auto-hide
    assert bar_visible(p)


def test_each_button_shows_the_picture_of_its_caption(host, kp, film):
    sys.path.insert(0, os.path.join(REPO, "tools"))
    import make_player_data as drawing
    p = playing(host, kp, film)
    captions = []
    for _ in range(7):
        host.press("RIGHT")
        caption = p["msg"].getText()
        glyph = drawing.button(drawing.BUTTONS[caption])
        with Image.open(pixmap_of(p["button%d" % p.button_index])) as shown:
            assert list(shown.convert("RGBA").getdata()) == \
                [glyph(x, y) for y in range(64) for x in range(64)], caption
        captions.append(caption)
    assert captions == ["Pause", "Stop", "Information's", "Bookmarks", "Subtitles/Audio", "Settings", "Play"]


def test_before_playback_the_sides_leave_the_mark(host, kp, film, reached):
    scripted(host, film, start_delay=None)     # never starts
    p = open_player(host, kp, film)
    host.advance(300)
    host.press("EXIT")                         # the notice goes
    host.press("RIGHT")
    assert marker_on(kp, p, 1) and p.shown
    # the overlays were asked to go all the same
    assert reached.take() == ["KIVdialogSpoilerInfoStop"]


def test_ok_with_the_bar_down_only_brings_it_up(host, kp, film):
    p = playing(host, kp, film)
    host.press("RIGHT")
    host.press("RIGHT")                        # "Stop"
    p.showME(show=False)
    host.press("OK")
    assert bar_visible(p) and not closed(p) and marker_on(kp, p, 3)
    host.press("OK")
    host.run_pending()
    assert closed(p)


@pytest.mark.parametrize("index,paused,acts", [
    (1, False, None), (1, True, "resume"), (2, False, "pause"), (2, True, "resume"),
])
def test_ok_on_play_and_pause(host, kp, film, index, paused, acts):
    p = playing(host, kp, film)
    if paused:
        host.press("PAUSE")
    mark(p, index)
    resumes = len(host.events("service.unpause"))      # the service's start resumed it once
    host.press("OK")
    state = {None: p.state, "pause": kp.InfoBarSeek.SEEK_STATE_PAUSE, "resume": kp.InfoBarSeek.SEEK_STATE_PLAY}[acts]
    assert p.state == state
    assert (len(host.events("service.unpause")) > resumes) is (acts == "resume")


@pytest.mark.parametrize("index,method,cancels", [
    (4, "KIVdialogSpoilerInfoStart", False), (5, "napuniPrikaziPopUpListu", True),
    (6, "napuniPrikaziPopUpListu", True), (7, "napuniPrikaziPopUpListu", True),
])
def test_ok_on_the_menu_buttons(host, kp, film, reached, index, method, cancels):
    with open(film[:-4] + ".srt", "w") as f:
        f.write(SRT)
    scripted(host, film)
    p = open_player(host, kp, film)
    start(host, p)
    p.subsPath = "given.srt"
    mark(p, index)
    reached.clear()
    host.press("OK")
    assert reached.take() == [method]
    assert p.subsPath == (film[:-4] + ".srt" if index == 7 else "given.srt")
    host.advance(5000)
    assert bar_visible(p) is cancels


@pytest.mark.parametrize("case", ["idle", "clip"])
def test_menu_buttons_wait_for_the_film(host, kp, case, reached):
    if case == "clip":
        host.service.script(kp._BROADCAST_ERROR, length=LONG)
        p = open_player(host, kp, "http://example.invalid/live.ts")
        start(host, p)
    else:
        host.service.script("/m/never.mkv", start_delay=None)
        p = open_player(host, kp, "/m/never.mkv")
        host.advance(300)
        host.press("EXIT")
    reached.clear()
    for index in (4, 5, 6, 7):
        mark(p, index)
        host.press("OK")
    assert reached.take() == []
    mark(p, 2)
    host.press("OK")                           # "Pause" still acts
    assert p["msg"].getText() == "Pause"


def test_keys_while_the_offset_display_is_up(host, kp, film):
    with open(film[:-4] + ".srt", "w") as f:
        f.write(SRT)
    p = playing(host, kp, film)
    p.dialogSubsOffset.setStatus(": 0:neg")
    for key in ("UP", "DOWN"):
        host.press(key)
    assert host.top() is p
    host.press("LEFT")
    assert p.getSubsDelay() == 200 and p.button_index == 1
    host.press("RIGHT")
    host.press("RIGHT")
    assert p.getSubsDelay() == -200
    host.press("OK")
    assert not p.dialogSubsOffset.Shown and not p.dialogSubsOffset.instance.isVisible()
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY


@pytest.mark.parametrize("key,bar", [("UP", True), ("DOWN", False), ("LEFT", False), ("RIGHT", False)])
def test_keys_that_open_the_seek_bar(host, kp, film, key, bar):
    p = playing(host, kp, film)
    if not bar:
        p.showME(show=False)
    host.press(key)
    assert isinstance(host.top(), kp.KIVVODPlayerSeekbar)
    host.press("EXIT")
    host.advance(10000)                        # the auto-hide was cancelled
    assert p.shown is bar


def test_no_seek_bar_before_playback(host, kp):
    host.service.script("/m/never.mkv", start_delay=None)
    p = open_player(host, kp, "/m/never.mkv")
    host.advance(300)
    host.press("EXIT")
    host.press("UP")
    assert host.top() is p and not p.refreshSubtitleTimer.isActive()


# ---------------------------------------------------------------- pause and resume

def test_play_pause_brings_the_whole_bar_up_and_down(host, kp, film):
    p = playing(host, kp, film)
    p.showME(show=False)
    host.press("PLAYPAUSE")
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PAUSE and host.events("service.pause")
    assert bar_visible(p) and marker_on(kp, p, 2) and p["msg"].getText() == "Pause"
    at = position(host)
    host.advance(5000)
    assert position(host) == at
    host.press("PLAYPAUSE")
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and not p.instance.isVisible() and not p.shown
    assert marker_on(kp, p, 1) and p["msg"].getText() == "Play"
    host.advance(1000)
    assert position(host) == at + TICKS


def test_pause_and_resume_keys(host, kp, film):
    p = playing(host, kp, film)
    mark(p, 5)
    p.setMsgText(5)
    resumes = len(host.events("service.unpause"))
    # OK gives it in the receiver's keymap, after "ok" in the player's own map
    host.send("unPauseService", context="InfobarSeekActions")          # playing: nothing
    assert len(host.events("service.unpause")) == resumes
    host.press("PAUSE")
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PAUSE and marker_on(kp, p, 2)
    assert p["msg"].getText() == "Bookmarks"    # the caption stays
    host.press("PAUSE")
    assert len(host.events("service.pause")) == 1
    host.send("unPauseService", context="InfobarSeekActions")
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and marker_on(kp, p, 1) and not p.shown
    host.press("PLAY")                          # the receiver's PLAY toggles
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PAUSE and p["msg"].getText() == "Pause"


def test_a_service_that_cannot_pause_keeps_playing(host, kp, film):
    scripted(host, film, pause=False)
    p = open_player(host, kp, film)
    start(host, p)
    host.press("PAUSE")
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and not host.events("service.pause")
    host.press("PLAYPAUSE")
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY


def test_a_pause_from_outside_brings_the_whole_bar_or_nothing(host, kp, film):
    p = playing(host, kp, film)
    p.showME(show=False)
    p.setSeekState(kp.InfoBarSeek.SEEK_STATE_PAUSE)
    # the host's show() sets `shown` as well: the bar comes up whole, buttons, marker and flag
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PAUSE and p.instance.isVisible() and p.shown
    assert p["button1"].instance.isVisible() and p["marker"].instance.isVisible()
    resumes = len(host.events("service.unpause"))
    p.setSeekState(kp.InfoBarSeek.SEEK_STATE_PLAY)
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY
    p.setSeekState("fast forward")
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and len(host.events("service.unpause")) == resumes + 1
    # covered by a screen (the quick menu's resync): nothing shows under it, and it comes back
    # as it was, the bar down and the next EXIT asking
    p.showME(show=False)
    above = host.open(kp.KIVVODPlayerSeekbar, " ")
    p.setSeekState(kp.InfoBarSeek.SEEK_STATE_PAUSE)
    p.setSeekState(kp.InfoBarSeek.SEEK_STATE_PLAY)
    assert not p.instance.isVisible() and not p.shown
    host.press("EXIT")
    host.run_pending()
    assert host.top() is p and not p.instance.isVisible() and not p.shown and above not in host.stack()
    host.press("EXIT")
    assert p.cacheDialog.Shown and p.question == "EndProgram"


def test_every_key_of_the_players_maps_comes_from_the_keymap(host, kp, film):
    import hostsim
    p = playing(host, kp, film)
    assert set(hostsim.dead_actions(p)) <= {"SeekActions"}        # the host's own map aside
    assert set(hostsim.keys_taken_twice(p)) <= {"SeekActions"}
    bar = host.open(kp.KIVVODPlayerSeekbar, " ")
    assert hostsim.dead_actions(bar) == {} and hostsim.keys_taken_twice(bar) == {}
    host.press("EXIT")


def test_play_pause_before_playback_only_sets_the_caption(host, kp):
    host.service.script("/m/never.mkv", start_delay=None)
    p = open_player(host, kp, "/m/never.mkv")
    host.advance(300)
    host.press("EXIT")
    host.press("PLAYPAUSE")
    assert p.state == 0 and p["msg"].getText() == "Play" and not host.events("service.pause")


# ---------------------------------------------------------------- one press, one thing

SEEKS = ("service.seekFwd", "service.seekBack", "service.seekFwdManual", "service.seekBackManual",
         "service.seekbar")


def seeks(host):
    return sum(len(host.events(kind)) for kind in SEEKS)


def with_bar(host, p):
    p.showME()


def with_question(host, p):
    p.showME(show=False)
    host.press("EXIT")
    assert p.cacheDialog.Shown and p.question == "EndProgram"


def with_list(host, p):
    p.showME()
    mark(p, 6)
    host.press("OK")
    assert p.cacheDialogPopUP.Shown


def with_offset(host, p):
    p.dialogSubsOffset.setStatus(": 0:neg")


@pytest.mark.parametrize("setup,key,done", [
    (with_bar, "RIGHT", lambda kp, p: marker_on(kp, p, 2)),
    (with_bar, "LEFT", lambda kp, p: marker_on(kp, p, 7)),
    (with_question, "LEFT", lambda kp, p: p.cacheDialog.Shown and p.cacheDialog.response() == "Yes"),
    (with_question, "RIGHT", lambda kp, p: p.cacheDialog.Shown and p.cacheDialog.response() == "No"),
    (with_list, "LEFT", lambda kp, p: not p.cacheDialogPopUP.Shown and marker_on(kp, p, 5)),
    (with_offset, "RIGHT", lambda kp, p: p.getSubsDelay() == -200),
], ids=["bar-RIGHT", "bar-LEFT", "question-LEFT", "question-RIGHT", "list-LEFT", "offset-RIGHT"])
def test_a_side_key_does_the_players_one_thing_and_never_seeks(host, kp, film, setup, key, done):
    with open(film[:-4] + ".srt", "w") as f:
        f.write(SRT)
    p = playing(host, kp, film)
    setup(host, p)
    host.press(key)                            # its release is the seek context's on the receiver
    assert done(kp, p) and host.top() is p and seeks(host) == 0
    host.hold(key)                             # and its long press the manual seek
    assert host.top() is p and seeks(host) == 0


def test_a_side_key_with_the_bar_down_opens_only_the_players_seek_bar(host, kp, film):
    p = playing(host, kp, film)
    p.showME(show=False)
    host.hold("RIGHT")
    bar = host.top()
    assert isinstance(bar, kp.KIVVODPlayerSeekbar) and seeks(host) == 0
    assert bar.percent == pytest.approx(position(host) * 100.0 / LONG)     # its map missed the make
    host.press("EXIT")


@pytest.mark.parametrize("bar", [False, True])
def test_the_seek_keys_reach_the_hosts_seek_mixin(host, kp, film, bar):
    p = playing(host, kp, film)
    host.advance(100 * 1000)
    p.showME(show=bar)
    at = position(host)
    host.press("6")                            # the host's seekdef: a minute on
    assert position(host) - at == 60 * TICKS
    host.press("FF")                           # the mix-in asks for winding, which the player leaves
    host.press("REW")
    assert [len(host.events(k)) for k in SEEKS[:2]] == [1, 1]
    assert host.top() is p and p.shown is bar and p.state == p.SEEK_STATE_PLAY
    assert not host.events("service.pause") and position(host) - at == 60 * TICKS
    host.hold("FF")                            # held: the host's manual seek over the player
    seekbar = host.top()
    assert type(seekbar).__name__ == "Seekbar" and len(host.events("service.seekFwdManual")) == 1
    start_percent = seekbar.percent
    for _ in range(10):
        host.press("RIGHT")                    # a step of the host's default: 1 %
    host.press("OK")
    assert host.top() is p and p.shown is bar
    assert position(host) == pytest.approx(LONG / 100.0 * (start_percent + 10), abs=2)


# ---------------------------------------------------------------- the seek bar's cycle

@pytest.mark.parametrize("bar", [False, True])
def test_a_seek_brings_the_bar_up_for_three_seconds_and_resyncs_subtitles(host, kp, film, bar):
    with open(film[:-4] + ".srt", "w") as f:
        f.write(SRT)
    p = playing(host, kp, film)
    host.advance(5000)
    if not bar:
        p.showME(show=False)
    host.press("DOWN")
    assert (kp.SUBTITLES_NEED_REFRESH, kp.IS_SEEKED) == (False, False)
    assert p.refreshSubtitleTimer.isActive() and p.afterSeekTimer.isActive()
    host.press("RIGHT")
    host.press("OK")
    host.run_pending()
    assert host.top() is p and (kp.SUBTITLES_NEED_REFRESH, kp.IS_SEEKED) == (True, True)
    host.advance(500)
    assert bar_visible(p) and not p.afterSeekTimer.isActive() and kp.IS_SEEKED is False
    host.advance(500)
    assert host.events("outside.subtitles.playAfterSeek") and not p.refreshSubtitleTimer.isActive()
    assert kp.SUBTITLES_NEED_REFRESH is False
    host.advance(2499)                         # three seconds from the bar's coming up
    assert bar_visible(p)
    host.advance(1)
    assert not p.shown


def test_leaving_the_seek_bar_without_a_seek(host, kp, film):
    p = playing(host, kp, film)
    host.advance(5000)
    p.showME(show=False)
    host.press("DOWN")
    host.press("EXIT")
    host.advance(5000)
    assert not p.shown and not host.events("outside.subtitles.playAfterSeek")
    assert p.refreshSubtitleTimer.isActive() and p.afterSeekTimer.isActive()
