"""OK on a row of the player's popup list: the list closes, then the row's action runs."""
import sys

import pytest

from hostsim import keys
from hostsim.fixtures import write_stb_video
from menus_support import messages, play, popups, read_points, rows_of, store_points, with_subtitles  # noqa: F401
from screen_support import LONG, TICKS, film, film_source, open_player, playing, position, workers_done  # noqa: F401


@pytest.fixture(autouse=True)
def nothing_logged(capfd):
    """An action that failed would only reach the log: none may have."""
    yield
    out = capfd.readouterr().out
    assert " - KIVplayer." not in out, out


def choose(host, p, action_id, text="Row"):
    p.KIVdialogPopUpMenuStart(1, [(text, action_id)])
    host.press("OK")


def information(text):
    return ("Information", text, "information", False, False, True, False)


def test_the_answer_is_read_lowered_and_the_list_closed_first(host, kp, film, messages):
    p = playing(host, kp, film)
    with_subtitles(p, film)
    p.movieFPS = 23.976
    choose(host, p, "  MovieFPS ", "Video FPS = 23.976")
    assert (p.popup_response, p.popup_response1, p.popup_response2) == ("video fps = 23.976", "moviefps", "")
    assert p.getSubsFps() == 23.976
    assert keys.is_bound(p["actions"]) and not keys.is_bound(p["dialog_popup_menu"]) and not p.cacheDialogPopUP.Shown
    p.KIVdialogPopUpMenuStart(0, [])            # no row at all: three empty fields
    host.press("OK")
    assert (p.popup_response, p.popup_response1, p.popup_response2) == ("", "", "")
    assert not p.cacheDialogPopUP.Shown and messages == []


@pytest.mark.parametrize("row,fps", [
    ("23.976", 23.976), ("23.980", 23.98), ("24.000", 24.0), ("25.000", 25.0), ("29.970", 29.97), ("30.000", 30.0),
])
def test_frame_rate_rows_hand_over_numbers(host, kp, film, row, fps):
    p = playing(host, kp, film)
    choose(host, p, row)
    (ev,) = host.events("outside.subtitles.setSubsFps")
    assert type(ev.fps) is float and ev.fps == fps


def test_subtitle_plugin_rows(host, kp, film, messages):
    p = playing(host, kp, film)
    choose(host, p, "download_browse_subtitle")
    assert host.events("outside.subtitles.subsMenu")
    choose(host, p, "search_settings")
    (seeker,) = host.events("outside.subtitles.E2SubsSeeker")
    assert (seeker.settings, seeker.args) == ("search", (True,))
    top = host.top()
    assert type(top).__name__ == "SubsSearchSettings" and top.settings.name == "search" and top.seeker is not None
    host.press("EXIT")
    choose(host, p, "style_settings_no_embedded")
    assert type(host.top()).__name__ == "SubsSetupExternal" and host.top().settings.name == "external"
    host.press("EXIT")
    assert messages == []


def test_subtitle_offset_and_frame_rate_need_loaded_subtitles(host, kp, film, messages, popups):
    p = playing(host, kp, film)
    choose(host, p, "subtitle_offset")
    host.press("OK")
    choose(host, p, "subtitle_change_fps")
    text = "The external subtitle are not loaded. Load first."
    assert messages == [information(text), information(text)]
    host.press("OK")
    with_subtitles(p, film, 1400)
    choose(host, p, "subtitle_offset")
    assert p.dialogSubsOffset.Shown and p.getSubsDelay() == 1400
    host.press("OK")                         # the offset display goes
    choose(host, p, "subtitle_change_fps")
    assert len(rows_of(popups[-1])) == 7 and p.cacheDialogPopUP.Shown and keys.is_bound(p["dialog_popup_menu"])


@pytest.mark.parametrize("case", ["idle", "clip"])
def test_frame_rate_menu_waits_for_the_film(host, kp, film, messages, popups, case):
    if case == "clip":
        host.service.script(kp._BROADCAST_ERROR, length=LONG)
        p = open_player(host, kp, "http://example.invalid/live.ts")
        host.advance(1400)
    else:
        host.service.script(film, start_delay=None)
        p = open_player(host, kp, film)
        host.advance(300)
        host.press("EXIT")
    with_subtitles(p, film)
    before = len(popups)
    choose(host, p, "subtitle_change_fps")
    assert len(popups) == before + 1 and messages[-1:] != [information("The external subtitle are not loaded. Load first.")]
    assert not p.cacheDialogPopUP.Shown


def test_embedded_settings(host, kp, film, messages, monkeypatch):
    p = playing(host, kp, film)
    for off in (None, (0, 0, 0, 0)):
        p.selected_subtitle = off
        choose(host, p, "embedded_settings")
        assert messages[-1] == information("The embedded subtitle are not loaded. Load first.")
        host.press("OK")
    p.selected_subtitle = (2, 3, 4, 0)
    choose(host, p, "embedded_settings")
    top = host.top()
    assert type(top).__name__ == "QuickSubtitlesConfigMenu"
    host.press("EXIT")
    import Tools.KIVplayer.trackmenu as trackmenu
    monkeypatch.delattr(trackmenu, "QuickSubtitlesConfigMenu")
    choose(host, p, "embedded_settings")
    title, text, icon, red, yes_no, ok, back = messages[-1]
    assert (title, icon, red, yes_no, ok, back) == ("Error", "error", False, False, True, False)
    assert "QuickSubtitlesConfigMenu" in text


def test_screens_opened_over_the_player(host, kp, film):
    write_stb_video()
    p = playing(host, kp, film)
    for row, name in (("audio_list", "AudioSelection"), ("embedded_subtitle_list", "SubtitleSelection"),
                      ("player_options", "KIVconfig"), ("video_enhancement_setup", "VideoEnhancementSetup"),
                      ("change_aspect_ratio", "Choose"), ("change_video_resolution", "Choose")):
        choose(host, p, row)
        top = host.top()
        assert type(top).__name__ == name, row
        if name in ("AudioSelection", "SubtitleSelection"):
            assert top.infobar is p
        host.press("EXIT")
        assert host.top() is p, row


def test_video_filters_missing(host, kp, film, messages, monkeypatch):
    p = playing(host, kp, film)
    monkeypatch.setitem(sys.modules, "Tools.KIVplayer.filters", None)
    choose(host, p, "video_enhancement_setup")
    title, text, icon, red, yes_no, ok, back = messages[-1]
    assert (title, icon, red, yes_no, ok, back) == ("Error", "error", True, False, False, False) and text


@pytest.mark.parametrize("row,backend", [
    ("reaload_and_play_with_gstreamer", 4097), ("reaload_and_play_with_gstplayer", 5001),
    ("reaload_and_play_with_exteplayer3", 5002), ("reaload_and_play_with_dvbplayer", 1),
])
def test_reload_with_another_backend(host, kp, film, row, backend):
    p = playing(host, kp, film)
    choose(host, p, row)
    (ev,) = host.events("outside.reload.open")
    assert ev.args[0] == film and ev.args[2] == backend
    host.top().close()                           # the old player goes with it
    host.run_pending()


def test_player_information(host, kp, film, messages, monkeypatch):
    import Tools.KIVplayer.stuff as stuff
    monkeypatch.setitem(stuff.versions, "kivplayer", "3.1")
    monkeypatch.setitem(stuff.versions, "ffmpeg", "6.0")
    p = playing(host, kp, film)
    choose(host, p, "get_player_info")
    assert messages == [("About project", "\nKIVplayer - v. 3.1\nSubsSupport - v. 1.0\nServiceApp - v. 1.0\n"
                         "FFmpeg - v. 6.0\n\nTarnE2 - 2025", "information", False, False, False, False)]


def test_add_bookmark(host, kp, film, messages):
    p = playing(host, kp, film, "Film")
    p.seekTo(3723 * TICKS)
    choose(host, p, "add_bookmark")
    (ev,) = host.events("outside.stuff.nestedJsonConfigWrite")
    p_now = ev.lastPlayedPosition
    assert type(p_now) is int and p_now == ev.saveUserPosition and 3723 * TICKS <= p_now < 3724 * TICKS
    assert ev.percent == 0 and type(ev.percent) is int and ev.master_key == "Film"
    assert read_points()["Film"]["bookmarks"] == [p_now] and messages == []


@pytest.mark.parametrize("title,title2", [("Film - Trailer", ""), ("Film", "The TRAILER")])
def test_no_bookmarks_for_trailers(host, kp, film, messages, title, title2):
    p = playing(host, kp, film, title, title2=title2)
    choose(host, p, "add_bookmark")
    assert messages == [information("Not allowed in Trailer mode.")]
    assert not host.events("outside.stuff.nestedJsonConfigWrite")


@pytest.mark.parametrize("position", [None, 0])
def test_no_bookmark_without_a_position(host, kp, film, messages, monkeypatch, position):
    # None: no position inside the film; 0: what a failed read gives
    p = playing(host, kp, film)
    monkeypatch.setattr(kp.KIVplayer, "getCurrentPosition", lambda self: position)
    choose(host, p, "add_bookmark")
    assert messages == [] and not host.events("outside.stuff.nestedJsonConfigWrite")


def test_a_bookmark_that_was_not_written_is_said(host, kp, film, messages, monkeypatch):
    import Tools.KIVplayer.stuff as stuff
    p = playing(host, kp, film)
    host.advance(2000)
    monkeypatch.setattr(stuff, "write_fail", "OSError: read-only file system")
    choose(host, p, "add_bookmark")
    assert messages == [("Error", "OSError: read-only file system", "error", True, False, False, False)]


@pytest.mark.parametrize("answer,emptied", [(["OK"], True), (["RIGHT", "OK"], False), (["EXIT"], False)])
def test_clear_bookmarks_asks_first(host, kp, film, messages, answer, emptied):
    store_points({"Film": {"last position": "900000", "percent": "1.0", "bookmarks": [90000]}})
    p = playing(host, kp, film, "Film")
    choose(host, p, "clear_bookmarks")
    assert messages == [("Question", "Are you sure? This action cannot be undone!", "question", False, True, False,
                         False)] and p.question == "ClearBookmarks"
    for k in answer:
        host.press(k)
    assert (read_points()["Film"]["bookmarks"] == []) is emptied


def test_seek_to_start(host, kp, film):
    store_points({"Film": {"last position": "900000", "percent": "1.0"}})
    p = playing(host, kp, film, "Film")
    choose(host, p, "seek_to_start")
    assert read_points()["Film"]["last position"] == "0" and position(host) < TICKS


@pytest.mark.parametrize("row,seeks", [
    ("position_bookmark-%d" % (3723 * TICKS), True), ("position_bookmark-abc", False), ("position_bookmark-", False),
])
def test_bookmark_rows(host, kp, film, row, seeks):
    p = playing(host, kp, film)
    with_subtitles(p, film)
    host.press("OK")                              # the bar comes up with its auto-hide
    choose(host, p, row)
    assert (3723 * TICKS <= position(host) < 3724 * TICKS) is seeks
    assert kp.SUBTITLES_NEED_REFRESH and p.refreshSubtitleTimer.isActive()
    host.advance(8000)
    assert p.shown                                 # the auto-hide was cancelled


def _without_the_subtitle_plugin():
    import hostsim
    host = hostsim.start()
    host.reset()
    import Tools.KIVplayer.kivplayer as kp
    from Components.config import config
    config.plugins.kivplayer.checkifstreamexists.value = False
    p = host.open(kp.KIVplayer, "/media/hdd/Film.mkv", "Film")
    host.advance(1400)
    shown = []
    real = p.KIVdialogStart
    p.KIVdialogStart = lambda *a, **kw: (shown.append(a[2]), real(*a, **kw))
    for row in ("download_browse_subtitle", "search_settings", "style_settings_no_embedded"):
        p.KIVdialogPopUpMenuStart(1, [("Row", row)])
        host.press("OK")
        assert shown.pop() == "SubsSupport doesn't exists. Please install it first."
        host.press("OK")
    for row in ("subtitle_offset", "subtitle_change_fps"):
        p.KIVdialogPopUpMenuStart(1, [("Row", row)])
        host.press("OK")
        assert shown == [] and host.top() is p and not p.cacheDialogPopUP.Shown
    host.press("RED")
    assert shown == [] and host.top() is p
    p.napuniPrikaziPopUpListu("subtitlesMenu")
    assert p.cacheDialogPopUP.text_in_rows[3] == ("Subtitle offset (0.0s)", "subtitle_offset")
    p.close()
    host.run_pending()
    host.join_threads()


def test_without_the_subtitle_plugin():
    from fresh import run_fresh
    run_fresh(_without_the_subtitle_plugin, {"KIV_SIM_SUBSSUPPORT": "absent"})
