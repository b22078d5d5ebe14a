"""The subtitle quick menu: its rows by subtitle kind, the frame-rate label, the window's size,
the delay steps of the digit keys, the resynchronisation's timing, OK and Exit."""
import pytest

from Components.config import config
from enigma import iServiceInformation
from trackmedia import play
from trackplayer import Player

DVB = ["dvb_subtitles_yellow", "dvb_subtitles_backtrans", "dvb_subtitles_original_position", "subtitle_position",
       "subtitle_bad_timing_delay", "subtitle_noPTSrecordingdelay"]
TELETEXT = ["ttx_subtitle_colors", "subtitle_borderwidth", "subtitles_backtrans", "ttx_subtitle_original_position",
            "subtitle_fontsize", "subtitle_position", "subtitle_alignment", "subtitle_rewrap",
            "subtitle_bad_timing_delay", "subtitle_noPTSrecordingdelay"]
TEXT = ["pango_subtitles_delay", "pango_subtitle_colors", "subtitle_borderwidth", "subtitles_backtrans",
        "pango_subtitle_fontswitch", "colourise_dialogs", "subtitle_fontsize", "subtitle_position",
        "subtitle_alignment", "subtitle_rewrap", "pango_subtitle_removehi", "pango_subtitles_fps"]


def open_menu(host, tm, subtitle, rate=25000, playing=True):
    if playing:
        play(host, "/media/hdd/movie/quick.mkv", info_int={iServiceInformation.sFrameRate: rate},
             start_delay=0, length=90 * 60 * 90000)
    else:
        host.session.nav.stopService()
    player = host.open(Player)
    player.selected_subtitle = subtitle
    return host.open(tm.QuickSubtitlesConfigMenu, player)


def keys(menu):
    return [row[1] for row in menu["config"].list]


def pauses(menu):
    p = menu.infobar
    return [("pause" if state == p.SEEK_STATE_PAUSE else "play", ms) for ms, state in p.seek_calls]


@pytest.mark.usefixtures("user_language")
@pytest.mark.parametrize("subtitle,names,fps", [
    ((0, 502, 0, 0, "eng"), DVB, ""),
    ((1, 100, 80, 1, "hrv"), TELETEXT, ""),
    ((2, 0, 4, 0, "eng"), TEXT, "Video: 25 fps"),
    ((7, 0, 0, 0, "eng"), TEXT, "Video: 25 fps"),
    (("0",), TEXT, "Video: 25 fps"),                         # a kind given as text is no DVB kind
])
def test_rows_by_kind_label_and_size(host, tm, subtitle, names, fps):
    m = open_menu(host, tm, subtitle)
    from Screens.Setup import getConfigMenuItem
    assert m["config"].list == [getConfigMenuItem("config.subtitles." + n) for n in names]
    assert keys(m) == [getattr(config.subtitles, n) for n in names]
    assert m["videofps"].getText() == fps and m.skinName == "KIVplayerEmbeddedSubsConfig_corvel"
    row = m["config"].l.getItemSize().height()
    expected = len(names) * row + 10 if not fps else 690
    assert m.instance.size().height() == expected and m.instance.size().width() == 1000
    assert (m["actions"].prio, m["actions"].contexts) == (-2, ["SetupActions"])
    assert list(m["actions"].actions) == ["cancel", "ok", "1", "3", "4", "6", "7", "9", "0"]
    host.press("EXIT")


@pytest.mark.usefixtures("user_language")
@pytest.mark.parametrize("rate,playing,label", [(50000, True, "Video: 50 fps"), (23976, True, "Video: 23.976 fps"),
                                                (5000, True, "Video:  5 fps"), (0, True, "Video:  fps"),
                                                (25000, False, "Video:  fps")])
def test_frame_rate_label(host, tm, rate, playing, label):
    m = open_menu(host, tm, (2, 0, 4, 0, "eng"), rate, playing)
    assert m["videofps"].getText() == label
    host.press("EXIT")


@pytest.mark.usefixtures("user_language")
def test_the_frame_rate_of_a_real_film(host, tm, film):
    play(host, film)
    player = host.open(Player)
    player.selected_subtitle = (2, 0, 4, 0, "eng")
    m = host.open(tm.QuickSubtitlesConfigMenu, player)
    assert m["videofps"].getText() == "Video: 25 fps" and m.getFps() == "25.000"
    host.press("EXIT")


@pytest.mark.parametrize("start,digit,after", [
    ("0", "3", "45000"), ("0", "1", "-45000"), ("0", "6", "450000"), ("0", "4", "-450000"),
    ("-135000", "9", "900000"),                                  # thirty seconds later, kept at the largest
    ("-900000", "7", "-900000"), ("450000", "0", "0"),
])
def test_digits_step_the_delay(host, tm, start, digit, after):
    config.subtitles.pango_subtitles_delay.value = start
    open_menu(host, tm, (2, 0, 4, 0, "eng"))
    host.press(digit)
    assert config.subtitles.pango_subtitles_delay.value == after
    host.press("EXIT")


def test_zero_outside_the_range_takes_the_nearer_end(host, tm):
    from Components.config import ConfigSelection
    config.subtitles.pango_subtitles_delay = ConfigSelection(choices=["90000", "135000", "180000"], default="135000")
    open_menu(host, tm, (2, 0, 4, 0, "eng"))
    host.press("0")
    assert config.subtitles.pango_subtitles_delay.value == "90000"
    host.press("EXIT")


def test_digits_act_on_the_delay_row_only(host, tm):
    m = open_menu(host, tm, (2, 0, 4, 0, "eng"))
    host.press("DOWN")                                   # the colour row
    host.press("3")
    host.advance(1000)
    assert config.subtitles.pango_subtitles_delay.value == "0" and pauses(m) == []
    host.press("EXIT")
    m = open_menu(host, tm, (0, 502, 0, 0, "eng"))
    for digit in "1346790":
        host.press(digit)
    host.press("RIGHT")                                  # any change of a DVB row never pauses
    host.advance(1000)
    assert config.subtitles.pango_subtitles_delay.value == "0" and pauses(m) == []
    host.press("EXIT")


def test_a_digit_resynchronises_500_then_100_ms_later(host, tm):
    m = open_menu(host, tm, (2, 0, 4, 0, "eng"))
    start = host.now
    host.press("3")
    host.advance(499)
    assert pauses(m) == []
    host.advance(1)
    assert pauses(m) == [("pause", start + 500)]
    assert host.events("service.pause")
    host.advance(100)
    assert pauses(m) == [("pause", start + 500), ("play", start + 600)]
    assert host.events("service.unpause")
    host.press("EXIT")


@pytest.mark.parametrize("key", ["LEFT", "RIGHT"])
def test_a_change_of_the_delay_or_frame_rate_row_resynchronises(host, tm, key):
    m = open_menu(host, tm, (2, 0, 4, 0, "eng"))
    host.press(key)                                      # the delay row
    host.advance(600)
    for _ in range(11):
        host.press("DOWN")                               # the frame-rate row, last
    assert m["config"].getCurrent()[1] is config.subtitles.pango_subtitles_fps
    host.press(key)
    host.advance(600)
    host.press("UP")                                     # another row: nothing
    host.press(key)
    host.advance(600)
    assert [kind for kind, _ in pauses(m)] == ["pause", "play", "pause", "play"]
    host.press("EXIT")


def test_the_resync_resumes_a_player_the_user_had_paused(host, tm):
    m = open_menu(host, tm, (2, 0, 4, 0, "eng"))
    m.infobar.setSeekState(m.infobar.SEEK_STATE_PAUSE)
    host.press("3")
    host.advance(600)
    assert m.infobar.seekstate == m.infobar.SEEK_STATE_PLAY
    host.press("EXIT")


def test_ok_saves_the_section_and_exit_does_not(host, tm):
    m = open_menu(host, tm, (2, 0, 4, 0, "eng"))
    host.press("3")
    host.press("EXIT")                                   # changed, in use, unsaved
    assert config.subtitles.pango_subtitles_delay.value == "45000" and host.events("config.save") == []
    assert isinstance(host.top(), Player)
    m = host.open(tm.QuickSubtitlesConfigMenu, host.top())
    host.press("OK")
    saved = {e.path for e in host.events("config.save")}
    assert len(saved) == 19 and "config.subtitles.pango_subtitles_delay" in saved
    assert isinstance(host.top(), Player)
    del m


def test_closing_stops_the_timers_and_never_leaves_the_player_paused(host, tm):
    open_menu(host, tm, (2, 0, 4, 0, "eng"))
    host.press("3")
    host.press("EXIT")                                   # the resync had not begun: nothing more
    host.advance(1000)
    player = host.top()
    assert player.seek_calls == []
    host.open(tm.QuickSubtitlesConfigMenu, player)
    host.press("3")
    host.advance(550)                                    # paused, the resume pending
    host.press("EXIT")
    assert [s for _, s in player.seek_calls] == [player.SEEK_STATE_PAUSE, player.SEEK_STATE_PLAY]
    host.advance(1000)
    assert len(player.seek_calls) == 2 and player.seekstate == player.SEEK_STATE_PLAY


def test_an_empty_infobar_takes_the_sessions(host, tm):
    play(host, "/media/hdd/movie/quick.mkv", subtitles=[(1, 100, 80, 1, "hrv")])
    host.session.infobar.enableSubtitle((1, 100, 80, 1, "hrv"))
    m = host.open(tm.QuickSubtitlesConfigMenu, None)
    assert m.infobar is host.session.infobar and len(keys(m)) == 10
    host.press("EXIT")


def test_a_setting_the_image_lacks_leaves_its_row_out(host, tm, capsys):
    del config.subtitles.colourise_dialogs
    m = open_menu(host, tm, (2, 0, 4, 0, "eng"))
    assert len(keys(m)) == 11 and capsys.readouterr().out.count("colourise_dialogs") == 1
    host.press("EXIT")


def test_a_setting_the_setup_file_lacks_leaves_its_row_out(host, tm, capsys, monkeypatch):
    # the host answers ("", None) for it; a None row would fail the host's ConfigList
    from Screens import Setup
    monkeypatch.delitem(Setup.LABELS, "config.subtitles.pango_subtitle_removehi")
    m = open_menu(host, tm, (2, 0, 4, 0, "eng"))
    assert config.subtitles.pango_subtitle_removehi not in keys(m) and len(keys(m)) == 11
    assert all(row[1] is not None for row in m["config"].list)
    assert capsys.readouterr().out.count("pango_subtitle_removehi") == 1
    import hostsim
    assert "actions" not in hostsim.dead_actions(m)        # the host's own maps aside
    host.press("EXIT")
