"""The player screen's construction: opening values, overlays, key maps, the "Loading" notice,
the second line (fixed or from the status file), the release-name title, the TMDb worker, the
mix-ins of every subtitle plugin variant, the settings read at the first execution."""
import json
import os

import pytest

from fresh import run_fresh
from screen_support import (LONG, film, film_source, marker_on, no_stream_check, open_player, start,  # noqa: F401
                            workers_done)

STATUS = "/tmp/kivplayer.status"


def test_construction(host, kp, film):
    from Components.ServiceEventTracker import ServiceEventTracker
    live = host.session.nav.getCurrentlyPlayingServiceReference()
    p = open_player(host, kp, film, "Show (S01E02)", 5002, "/subs/a.srt", "tt123", "/c.jpg", "About", "", False)
    assert p.skinName == "KIVplayer_corvel" and p.internalSkin == "corvel"
    assert (p.service, p.player, p.subsPath, p.imdbID, p.cover, p.spoiler, p.usePTN) == (
        film, 5002, "/subs/a.srt", "tt123", "/c.jpg", "About", False)
    assert kp.global_movie_path == film
    made = [(e.cls.__name__, e.owner) for e in host.events("screen.instantiate")]
    assert made == [("KIVSubsOffset", p), ("KIVMessage", p), ("KIVpopUpMenu", p), ("KIVPlayerSpoilerInfos", p)]
    assert (type(p.dialogSubsOffset), type(p.cacheDialog), type(p.cacheDialogPopUP), type(p.dialogSpoilerInfos)) == (
        kp.KIVSubsOffset, kp.KIVMessage, kp.KIVpopUpMenu, kp.KIVPlayerSpoilerInfos)
    assert p.selected_subtitle is None and p.infobar is host.session.infobar
    # the notice holds the keys until the film plays
    assert (p["actions"].enabled, p["dialogactions"].enabled, p["dialog_popup_menu"].enabled,
            p["dialog_spoiler_info"].enabled) == (False, True, False, False)
    assert (p["actions"].prio, p["dialogactions"].prio) == (-1, 0)
    assert p.cacheDialog.Shown and p.cacheDialog["imgname"].getText() == "Loading"
    assert p.cacheDialog["message"].getText() == "Please wait..."
    assert (p.title2, p["title2"].getText(), p.state, p.fileName) == (" ", " ", 0, "Show (S01E02)")
    worker = p.downloadExtraThread
    assert (worker.name, worker.daemon, worker.is_alive()) == ("TMDB-info", True, False)
    assert worker._args == ("tt123", "Show")
    assert p.old_service is live and ServiceEventTracker.InfoBarStack[-1] is p
    # the host's seek keys in the player's own context, behind the player's maps and its overlays'
    assert (p["SeekActions"].contexts, p["SeekActions"].prio) == (["MediaPlayer2SeekActions"], 1)
    assert p.subsSupportStatusInit == (False,)
    assert p.subsSupportInit == {"embeddedSupport": True, "searchSupport": True, "useSubclassKeymap": False}
    # the first execution read the settings: marker on "Play" with the skin's offsets, no end time yet
    assert marker_on(kp, p, 1)
    assert not p["endsat"].instance.isVisible() and p["msg"].getText() == "Loading..."
    assert (p.question, p.resumePoint, p.timerInfobar, p.localName, p.shown) == (None, None, None, "", True)
    assert p.playTimer.isActive() and not p.checkIsServiceStartedForReal_timer.isActive()


@pytest.mark.parametrize("service,note", [
    ("http://host/a.ts", True), ("https://host/a.ts", True), ("httpx", True), ("ftp://host/a", True),
    ("sftp://host/a", True), ("rtmp://host/a", True), ("rtsp://host/a", True),
    ("ftp:/a", False), ("smb://host/a.mkv", False), ("/media/hdd/a.mkv", False),
])
def test_the_notice_names_a_remote_source(host, kp, service, note):
    host.translation("mark")
    p = open_player(host, kp, service)
    assert p.cacheDialog["imgname"].getText() == "\u00abLoading\u00bb"
    assert p.cacheDialog["message"].getText() == "\u00abPlease wait...\u00bb" + (
        "\u00abloading remote stream\u00bb" if note else "")


def test_second_line_given_or_blank(host, kp):
    assert open_player(host, kp, "/m/a.mkv", "A", 4097, "", "", "", "", "/media/hdd/movie")["title2"].getText() == (
        "/media/hdd/movie")
    assert open_player(host, kp, "/m/b.mkv", "B")["title2"].getText() == " "


def test_dynamic_second_line(host, kp, no_stream_check):
    host.service.script("/m/a.mkv", length=LONG)
    p = open_player(host, kp, "/m/a.mkv", "A", title2="ignored", dynamic_title2=True,
                    dynamic_title2_refresh_each_xy_seconds=3)
    assert p.title2 == " " and p.dynamic_title2_refreshing == 3000
    host.root.write(STATUS, "  12 peers, 3.1 MB/s \n")
    host.advance(2999)
    assert p["title2"].getText() == " "
    host.advance(1)
    assert p.title2 == p["title2"].getText() == "12 peers, 3.1 MB/s"
    host.root.write(STATUS, b"\xff\xfe not text")
    host.advance(3000)
    assert p["title2"].getText() == " "
    host.root.write(STATUS, "seeding")
    p["title2"].setText("drawn over")          # an equal text leaves the label alone
    p.title2 = "seeding"
    host.advance(3000)
    assert p["title2"].getText() == "drawn over"


def test_a_refresh_of_part_of_a_second_still_starts_the_line(host, kp):
    host.root.write(STATUS, "first")
    p = open_player(host, kp, "/m/a.mkv", "A", dynamic_title2=True, dynamic_title2_refresh_each_xy_seconds=1.5)
    assert p["title2"].getText() == "first" and p.dynamicTimer.isActive()


@pytest.mark.parametrize("seconds", [0, 0.0004, -1])
def test_a_refresh_under_a_millisecond_reads_the_line_once(host, kp, no_stream_check, seconds):
    host.service.script("/m/a.mkv", length=LONG)
    host.root.write(STATUS, "first")
    p = open_player(host, kp, "/m/a.mkv", "A", dynamic_title2=True, dynamic_title2_refresh_each_xy_seconds=seconds)
    assert p["title2"].getText() == "first" and not p.dynamicTimer.isActive()
    host.root.write(STATUS, "second")
    host.advance(5000)
    assert p["title2"].getText() == "first"


@pytest.mark.parametrize("name,title", [
    ("Show.S01E02.720p.mkv", "Show (S01E02)"),
    ("The.Film.2019.1080p.BluRay.mkv", "The Film (2019)"),
    ("Film.mkv", "Film"),
])
def test_release_name_title(host, kp, name, title):
    p = open_player(host, kp, "/media/hdd/" + name, "as opened", usePTN=True)
    assert (p.title, p["title"].getText(), p.fileName) == (title, title, "as opened")
    assert p.justTitle == title.split(" (")[0]


@pytest.mark.parametrize("service,given,use_ptn", [
    ("/media/hdd/x.mkv", os.fsdecode(b"Am\xe9lie (2001)"), False),
    (os.fsdecode(b"/media/hdd/Am\xe9lie.2001.mkv"), "as opened", True),
])
def test_a_title_that_is_no_utf8(host, kp, service, given, use_ptn):
    """The window shows the name as the panes show it (the host refuses a title that is no
    UTF-8); `title` keeps the name itself, the key of its resume points."""
    p = open_player(host, kp, service, given, usePTN=use_ptn)
    assert p.title == os.fsdecode(b"Am\xe9lie (2001)") and p.fileName == given
    assert p.getTitle() == p.instance.getTitle() == p["title"].getText() == "Am\ufffdlie (2001)"


@pytest.mark.parametrize("parse", [
    {"title": "Show", "season": [1, 2], "episode": 3},     # a list of seasons
    {"season": 1, "episode": 2},                           # no title at all
    RuntimeError("the parser failed"),
])
def test_a_parse_that_cannot_give_a_title_keeps_the_given_one(host, kp, monkeypatch, capfd, parse):
    def fake(name):
        if isinstance(parse, Exception):
            raise parse
        return parse
    monkeypatch.setattr(kp.PTN, "parse", fake)
    p = open_player(host, kp, "/media/hdd/x.mkv", "Given (2020)", usePTN=True)
    assert (p.title, p.justTitle) == ("Given (2020)", "Given")
    assert ("the parser failed" in capfd.readouterr().out) == isinstance(parse, Exception)


# ---------------------------------------------------------------- settings

def config_json(tmp_path, monkeypatch, kp, values):
    f = tmp_path / "config.json"
    f.write_text(json.dumps(values))
    monkeypatch.setattr(kp, "internalConfigPath", str(f))


SKIN = {"corvel_button_x_offset": 4, "corvel_button_y_offset": "-2", "corvel_context_menu_left": "center",
        "corvel_context_menu_top": 300, "corvel_context_menu_x_offset": 2.9, "corvel_context_menu_y_offset": 20,
        "corvel_context_menu_font_color": 123, "corvel_context_menu_highlight_font_color": "#00FF00"}
SKIN_FALLBACK = (0, 0, 0, 0, 0, 0, "#FFFFFF", "#FFFF00")


def skin_values(p):
    return tuple(getattr(p, "internalSkin_" + n) for n in (
        "button_x_offset", "button_y_offset", "context_menu_left", "context_menu_top", "context_menu_x_offset",
        "context_menu_y_offset", "context_menu_font_color", "context_menu_highlight_font_color"))


def player_settings(p):
    return (p.localSubsHasPrio, p.convertVTT, p.downloadTMDBinfo, p.TMDbLang, p.TMDbTimeout, p.checkIfStreamExists,
            p.streamExistsTimeout, p.checkIsWatchedConfig)


@pytest.mark.parametrize("values,skin", [
    (SKIN, (4, -2, "center", 300, 2, 20, "123", "#00FF00")),
    # a skin added later, without keys of its own: only the layout falls back
    ({"other_button_x_offset": 4}, SKIN_FALLBACK),
    (dict(SKIN, corvel_button_x_offset="8.5"), SKIN_FALLBACK),
    ([1, 2], SKIN_FALLBACK),
])
def test_the_two_blocks_of_settings_each_all_or_nothing(host, kp, tmp_path, monkeypatch, values, skin):
    from Components.config import config
    s = config.plugins.kivplayer
    s.downloadTMDbInfo.value = False
    s.checkifalreadywatched.value = "0"
    s.TMDbLang.value = "de"
    config_json(tmp_path, monkeypatch, kp, values)
    p = open_player(host, kp, "/m/a.mkv")
    assert skin_values(p) == skin
    assert player_settings(p) == (True, True, False, "de", 5, True, 3, 0)
    b1 = p["button1"].instance.position()
    m = p["marker"].instance.position()
    assert (m.x(), m.y()) == (b1.x() + skin[0], b1.y() + skin[1])


def test_a_setting_the_image_lacks_gives_every_player_setting_its_fallback(host, kp, monkeypatch):
    from Components.config import config, ConfigText
    s = config.plugins.kivplayer
    s.downloadTMDbInfo.value = False
    monkeypatch.setattr(s, "TMDbTimeout", ConfigText("soon"))
    p = open_player(host, kp, "/m/a.mkv")
    assert player_settings(p) == (True, True, True, "original", 5, True, 3, True)
    assert marker_on(kp, p, 1)                   # the skin's own values stay


# ---------------------------------------------------------------- subtitle plugin variants

def _plays_with_the_subtitle_plugin_variant():
    import hostsim
    host = hostsim.start()
    host.reset()
    import Tools.KIVplayer.kivplayer as kp
    from Components.config import config
    config.plugins.kivplayer.checkifstreamexists.value = False
    variant = os.environ["KIV_SIM_SUBSSUPPORT"]
    p = host.open(kp.KIVplayer, "/media/hdd/Film.mkv", "Film")
    if variant == "full":
        assert p.subsSupportStatusInit == (False,) and p.subsSupportInit["useSubclassKeymap"] is False
    elif variant == "oldapi":
        assert p.subsSupportStatusInit == () and p.subsSupportInit == {"embeddedSupport": True,
                                                                       "searchSupport": True}
    else:
        assert "subsSupportInit" not in p.__dict__ and "subtitle_window" not in p.__dict__
    host.advance(1200)
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PLAY and not p.cacheDialog.Shown
    p.close()
    host.run_pending()
    host.join_threads()


@pytest.mark.parametrize("variant", ["full", "oldapi", "absent", "partial"])
def test_plays_with_every_subtitle_plugin_variant(variant):
    run_fresh(_plays_with_the_subtitle_plugin_variant, {"KIV_SIM_SUBSSUPPORT": variant})
