"""The player's openers and overlay hooks (colour, info, EPG and menu keys), the IMDb hand-off,
and the frame rate, end time and tags of the playing service."""
import sys
import time

import pytest

from hostsim import keys
from hostsim.fixtures import write_stb_video
from menus_support import messages, play, popups, with_subtitles  # noqa: F401
from screen_support import LONG, TICKS, film, film_source, open_player, playing, position, workers_done  # noqa: F401


def key_state(p):
    return tuple(m for m in ("actions", "dialog_spoiler_info", "dialog_popup_menu", "dialogactions")
                 if keys.is_bound(p[m]))


def test_the_information_overlay_and_its_keys(host, kp, film):
    p = playing(host, kp, film, "Film (2019)", cover="/c.jpg", spoiler="About", imdbid="tt1")
    p.localName = "Der Film"
    for closing in ("OK", "EXIT", "EPG"):
        host.press("INFO")
        o = p.dialogSpoilerInfos
        assert o.Shown and key_state(p) == ("dialog_spoiler_info",) and keys.is_bound(o["actions"])
        assert p.button_index == 4 and p["msg"].getText() == "Information's" and p.shown
        assert o["name"].getText() == "Der Film"
        host.press(closing)
        assert not o.Shown and key_state(p) == ("actions",) and not keys.is_bound(o["actions"]), closing
    host.press("EPG")
    assert p.dialogSpoilerInfos.Shown
    host.press("MENU")                        # the overlay goes, the settings menu comes over button 7
    assert not p.dialogSpoilerInfos.Shown and p.cacheDialogPopUP.Shown and p.button_index == 7
    assert key_state(p) == ("dialog_popup_menu",)
    host.press("INFO")                        # from the list to the overlay
    assert not p.cacheDialogPopUP.Shown and p.dialogSpoilerInfos.Shown and key_state(p) == ("dialog_spoiler_info",)
    host.advance(10000)
    assert p.shown                            # the infobar's auto-hide was cancelled
    host.press("BLUE")                        # not bound while the overlay is up
    assert host.top() is p


@pytest.mark.parametrize("key,opens", [("GREEN", "Choose"), ("YELLOW", "Choose"), ("MENU", None), ("RED", None)])
@pytest.mark.parametrize("over", ["overlay", "list"])
def test_openers_close_the_overlay_and_the_list_first(host, kp, film, popups, key, opens, over):
    write_stb_video()
    p = playing(host, kp, film)
    if over == "overlay":
        p.startMovieInfoDialog()
    else:
        p.napuniPrikaziPopUpListu("bookmarkMenu")
    host.press(key)
    assert not p.dialogSpoilerInfos.Shown
    if opens:
        assert type(host.top()).__name__ == opens
        host.press("EXIT")
        assert host.top() is p and key_state(p) == ("actions",)
    elif key == "MENU":
        assert p.cacheDialogPopUP.Shown and p.button_index == 7 and len(popups[-1]["text_in_rows"]) == 7
    else:
        assert host.events("outside.subtitles.subsMenu") and key_state(p) == ("actions",) and p.shown


def _idle(host, kp, film):
    host.service.script(film, start_delay=None)
    p = open_player(host, kp, film)
    host.advance(300)
    host.press("EXIT")                        # the notice goes
    return p


def _clip(host, kp, film):
    host.service.script(kp._BROADCAST_ERROR, length=LONG)
    p = open_player(host, kp, "http://example.invalid/live.ts")
    host.advance(1400)
    return p


def _offset(host, kp, film):
    p = playing(host, kp, film)
    with_subtitles(p, film)
    p.subsDelayPlus(zero=True)
    assert p.dialogSubsOffset.Shown
    return p


@pytest.mark.parametrize("state", [_idle, _clip, _offset])
def test_guards(host, kp, film, popups, state):
    write_stb_video()
    p = state(host, kp, film)
    p.showME(show=False)
    for key in ("GREEN", "YELLOW", "RED", "INFO", "MENU", "TEXT"):
        host.press(key)
        assert host.top() is p and not p.dialogSpoilerInfos.Shown and not p.cacheDialogPopUP.Shown, key
    assert not host.events("outside.subtitles.subsMenu")
    if state is not _offset:                  # OK there closes the offset display first
        host.press("BLUE")                    # the subtitle list has no guard
        assert type(host.top()).__name__ == "SubtitleSelection" and host.top().infobar is p


def test_resolution_setting(host, kp, film, monkeypatch):
    write_stb_video()
    from Components.config import config
    p = playing(host, kp, film)
    config.plugins.kivplayer.showunsupportedresolutions.value = True
    host.press("YELLOW")
    assert p.showUnsupportedResolution is True
    host.press("EXIT")
    monkeypatch.delattr(config.plugins.kivplayer, "showunsupportedresolutions")
    host.press("YELLOW")
    assert p.showUnsupportedResolution is False and type(host.top()).__name__ == "Choose"


def test_menu_takes_the_loaded_subtitle_path(host, kp, film):
    p = playing(host, kp, film)
    p.subsPath = "given.srt"
    host.press("MENU")
    assert p.subsPath == "given.srt"
    host.press("EXIT")
    srt = with_subtitles(p, film)
    host.press("MENU")
    assert p.subsPath == srt


def test_close_all(host, kp, film):
    p = playing(host, kp, film)
    p.closeAllKIVdialogs()
    assert key_state(p) == ("actions",)
    p.napuniPrikaziPopUpListu("subtitlesMenu")
    p.KIVdialogStart(-1, "T", "M", "information")
    assert p.cacheDialogPopUP.Shown and p.cacheDialog.Shown
    p.closeAllKIVdialogs()
    assert not p.cacheDialogPopUP.Shown and not p.cacheDialog.Shown and key_state(p) == ("actions",)
    with_subtitles(p, film)
    p.subsDelayPlus(zero=True)
    p.startMovieInfoDialog()                 # guard O: nothing
    p.closeAllKIVdialogs()
    assert not p.dialogSubsOffset.Shown and key_state(p) == ("actions",)


# ---------------------------------------------------------------- the IMDb hand-off

@pytest.mark.parametrize("imdbid,screen,args", [
    ("tt0137523", "KIVimdbConfirmMovie", {"imdbID": "tt0137523", "text": "Please wait..."}),
    ("", "KIVimdbAutoStart", {"title": "Film"}),
    ("TT0137523", "KIVimdbAutoStart", {"title": "Film"}),
])
def test_imdb_hand_off(host, kp, film, imdbid, screen, args):
    p = playing(host, kp, film, "Film (2019)", imdbid=imdbid)
    host.press("INFO")
    host.press("INFO")
    assert type(host.top()).__name__ == screen and not p.dialogSpoilerInfos.Shown
    (ev,) = host.events("outside.plugin." + screen)
    assert ev.fields == args
    host.press("EXIT")
    assert host.top() is p and key_state(p) == ("actions",)


def test_imdb_plugin_missing(host, kp, film, messages, monkeypatch, capfd):
    monkeypatch.setitem(sys.modules, "Plugins.Extensions.IMDbKIV.plugin", None)
    p = playing(host, kp, film, imdbid="tt1")
    host.press("INFO")
    host.press("INFO")
    assert messages == [("Error", "IMDb-KIV plugin is not installed!\nPlease install it.", "error", False, False,
                         True, False)]
    assert not p.dialogSpoilerInfos.Shown and key_state(p) == ("dialogactions",)
    assert "KIVplayer.imdbKIV: ModuleNotFoundError" in capfd.readouterr().out
    host.press("OK")
    assert key_state(p) == ("actions",) and host.top() is p and not p.cacheDialog.Shown


# ---------------------------------------------------------------- frame rate, end time, tags

@pytest.mark.usefixtures("user_language")
@pytest.mark.parametrize("rate,plain,valid,logged", [
    (25000, 25.0, 25.0, None), (23976, 23.976, 23.976, None), (23970, 23.97, 23.976, None),
    (24005, 24.005, 24.0, None), (50000, 50.0, None, "50.0000"), (59940, 59.94, None, "59.9400"),
    (24010, 24.01, None, "24.0100"), (29960, 29.96, 29.97, None), (0, None, None, None), (-5, None, None, None),
])
def test_video_frame_rate(host, kp, film, capfd, rate, plain, valid, logged):
    p = play(host, kp, film, script={"info_int": {kp.iServiceInformation.sFrameRate: rate}})
    capfd.readouterr()
    assert p.getVideoFps() == plain and p.getVideoFps(validOnly=True) == valid
    lines = [ln for ln in capfd.readouterr().out.splitlines() if "[getFps]" in ln]
    assert lines == (["[getFps] unsupported fps: %s!" % logged] if logged else [])


@pytest.mark.parametrize("state", [_idle, _clip])
def test_no_frame_rate_before_the_film(host, kp, film, state):
    p = state(host, kp, film)
    assert p.getVideoFps() is None and p.getVideoFps(True) is None


def test_no_service_information(host, kp, film):
    p = play(host, kp, film, script={"info": False})
    assert p.getVideoFps() is None and p.getVideoTags() is None


def test_end_time(host, kp, film, monkeypatch):
    monkeypatch.setenv("TZ", "UTC-1")
    time.tzset()
    p = playing(host, kp, film)
    now = 1797280215.0                       # 21:30:15 in that zone
    monkeypatch.setattr(time, "time", lambda: now)
    left = (LONG - position(host)) / 90000.0
    end = time.localtime(now + left)
    assert p.geVideotEnds() == time.strftime("%H:%M   ", end)
    assert p.geVideotEnds(showSeconds=True) == time.strftime("%H:%M:%S   ", end)
    host.service.current().seek().seekTo(LONG - 60 * TICKS)
    assert p.geVideotEnds(True) == "21:31:15   "
    p.pratiNesto()
    assert p["endsat"].getText() == "Ends at21:31   "
    monkeypatch.undo()
    time.tzset()


def test_end_time_without_a_service(host, kp, film):
    p = playing(host, kp, film)
    host.session.nav.stopService()
    assert p.geVideotEnds() is None
    p.pratiNesto()
    assert p["endsat"].getText() == "Ends at"


def test_end_time_without_a_seek_interface(host, kp, film):
    p = play(host, kp, film, script={"seek": False})
    assert p.geVideotEnds() == ""


def test_end_time_label_of_an_idle_player_stays(host, kp, film):
    p = _idle(host, kp, film)
    p["endsat"].setText("kept")
    p.pratiNesto()
    assert p["endsat"].getText() == "kept"
