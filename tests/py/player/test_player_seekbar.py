"""The seek bar over a scripted film: steps, cursor and time, the seek and the two flags."""
import json

import pytest
from enigma import eServiceReference

FILM = "/media/hdd/movie/Film.mkv"
TICKS = 90000


def play(host, seconds=7200, at=None, **fields):
    host.service.script(FILM, length=seconds * TICKS, **fields)
    host.session.nav.playService(eServiceReference(4097, 0, FILM))
    host.advance(600)                                  # past the start delay
    if at is not None:
        host.service.current().seek().seekTo(at * TICKS)


def cursor(bar):
    p = bar["cursor"].instance.position()
    return p.x(), p.y()


def test_opens_at_the_play_position_and_shows_the_target(host, kp):
    play(host, at=3600)
    bar = host.open(kp.KIVVODPlayerSeekbar, "/media/hdd/movie")
    assert bar.skinName == "KIVplayerSeekbar_corvel" and bar.getTitle() == "Seek"
    assert bar.percent == 50.0 and bar["time"].getText() == ""
    assert bar["title2"].getText() == "/media/hdd/movie" and bar["endsat"].getText() == "Ends at"
    assert bar["msg"].getText() == "Press Left/Down to step back, or Right/Up to step forward"
    host.advance(170)
    assert bar["time"].getText() == "01:00:00" and cursor(bar) == (int(1 + 19.15 * 50), 941)
    host.press("RIGHT")
    host.advance(170)
    assert bar.percent == pytest.approx(51.9) and cursor(bar) == (int(1 + 19.15 * 51.9), 941)


def test_steps_clamp_at_both_ends(host, kp):
    play(host)
    bar = host.open(kp.KIVVODPlayerSeekbar)
    assert bar.percent == pytest.approx((600 - 500) * 90 * 100 / (7200 * TICKS))
    for _ in range(3):
        host.press("LEFT")
    assert bar.percent == 0.0
    seen = []
    for _ in range(11):
        host.press("UP")
        seen.append(round(bar.percent, 6))
    assert seen[9:] == [95.0, 100.0]
    host.press("DOWN")
    assert bar.percent == pytest.approx(90.5)
    host.press("RIGHT")
    assert bar.percent == pytest.approx(92.4)


@pytest.mark.parametrize("keys,moved", [(["RIGHT"], True), ([], False)])
def test_ok_seeks_and_flags_a_move(host, kp, keys, moved):
    play(host, at=3600)
    kp.SUBTITLES_NEED_REFRESH = kp.IS_SEEKED = False
    bar = host.open(kp.KIVVODPlayerSeekbar)
    timer = bar.cursorTimer
    for k in keys:
        host.press(k)
    host.press("OK")
    (seek,) = [e for e in host.events("service.seek")][-1:]
    assert seek.pts == int(7200 * TICKS / 100.0 * bar_percent(keys))
    assert (kp.SUBTITLES_NEED_REFRESH, kp.IS_SEEKED) == (moved, moved)
    assert host.top() is host.session.infobar and not timer.isActive()


def bar_percent(keys):
    return 50.0 + 1.9 * len(keys)


def test_a_target_beyond_the_length_comes_back_to_100(host, kp):
    play(host, seconds=200, at=100)
    host.service.current().fields["length"] = 50 * TICKS     # the film turned out shorter
    bar = host.open(kp.KIVVODPlayerSeekbar)
    assert bar.percent == 200.0
    host.press("LEFT")
    assert bar.percent == pytest.approx(198.1)
    host.press("UP")
    assert bar.percent == 100.0


def test_exit_closes_without_seeking(host, kp):
    play(host, at=60)
    kp.IS_SEEKED = False
    seeks = len(host.events("service.seek"))
    bar = host.open(kp.KIVVODPlayerSeekbar)
    timer = bar.cursorTimer
    host.press("RIGHT")
    host.press("EXIT")
    assert host.top() is host.session.infobar and not timer.isActive()
    assert len(host.events("service.seek")) == seeks and kp.IS_SEEKED is False


def test_no_length_yet_closes_the_bar_at_once(host, kp):
    host.service.script(FILM, length=7200 * TICKS)
    host.session.nav.playService(eServiceReference(4097, 0, FILM))   # still in its start delay
    timers = []

    class Bar(kp.KIVVODPlayerSeekbar):          # the host's subclasses keep working
        def __init__(self, session, title2=""):
            kp.KIVVODPlayerSeekbar.__init__(self, session, title2)
            timers.append(self.cursorTimer)

    host.open(Bar)
    assert host.top() is host.session.infobar
    assert not timers[0].isActive()
    host.advance(1000)


@pytest.mark.parametrize("how", ["no service", "no seek interface"])
def test_without_a_seekable_service_the_keys_change_only_the_target(host, kp, how):
    if how == "no service":
        host.session.nav.stopService()
    else:
        play(host, seek=False)
    bar = host.open(kp.KIVVODPlayerSeekbar)
    start = cursor(bar)
    host.press("UP")
    host.press("OK")
    host.advance(500)
    assert host.top() is bar and bar.percent == 9.5
    assert bar["time"].getText() == "" and cursor(bar) == start
    host.press("EXIT")
    assert host.top() is host.session.infobar


@pytest.mark.parametrize("settings,expected", [
    ({"corvel_seekbar_left_pos": "10", "corvel_seekbar_top_pos": 900.7, "corvel_seekbar_jump": "10.5",
      "seekbar_small_step": 10, "seekbar_big_step": 50}, (10, 900, 10.5, 10, 50)),
    ({"corvel_seekbar_left_pos": 10, "corvel_seekbar_top_pos": 900, "corvel_seekbar_jump": 10.5,
      "seekbar_small_step": 10}, (1, 941, 19.15, 19, 95)),                     # one key missing
    ({"corvel_seekbar_left_pos": "1.5", "corvel_seekbar_top_pos": 900, "corvel_seekbar_jump": 10.5,
      "seekbar_small_step": 10, "seekbar_big_step": 50}, (1, 941, 19.15, 19, 95)),
    (None, (1, 941, 19.15, 19, 95)),                                          # no file
])
def test_settings_come_together_or_not_at_all(host, kp, tmp_path, monkeypatch, settings, expected):
    path = tmp_path / "config.json"
    if settings is not None:
        path.write_text(json.dumps(settings))
    monkeypatch.setattr(kp, "internalConfigPath", str(path))
    host.session.nav.stopService()
    bar = host.open(kp.KIVVODPlayerSeekbar)
    assert (bar.internalSkin_seekbar_left_pos, bar.internalSkin_seekbar_top_pos, bar.internalSkin_seekbar_jump,
            bar.smallSeekStep, bar.bigSeekStep) == expected
