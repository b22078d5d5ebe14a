"""The player's popup menus: the rows of the subtitles, frame-rate, bookmark and settings menus,
the marked row, and where the list goes."""
import pytest

from hostsim.fixtures import write_video_enhancement
from menus_support import messages, play, popups, rows_of, store_points, with_subtitles  # noqa: F401
from screen_support import TICKS, film, film_source, mark, playing, scripted, workers_done  # noqa: F401


def shown(popups):
    """The second start of a fill: the menu itself (the first only restarts the list)."""
    first, menu = popups[-2:]
    assert (first["rows"], rows_of(first), first["markIndex"]) == (1, [("", "")], -1)
    return menu


@pytest.mark.parametrize("delay,text", [
    (None, "Subtitle offset (0.0s)"), (1400, "Subtitle offset (delayed by 1.4s)"),
    (-600, "Subtitle offset (ahead by 0.6s)"), (0, "Subtitle offset (0.0s)"),
    (60000, "Subtitle offset (delayed by 0.0s)"), (-60000, "Subtitle offset (ahead by 60.0s)"),
])
def test_subtitles_menu(host, kp, film, popups, delay, text):
    p = playing(host, kp, film)
    if delay is not None:
        with_subtitles(p, film, delay)
    p.KIVdialogStart(-1, "T", "M", "information")
    p.napuniPrikaziPopUpListu("subtitlesMenu")
    menu = shown(popups)
    rows = rows_of(menu)
    assert len(rows) == 10 and rows[3] == (text, "subtitle_offset") and rows[5] == rows[8] == ("", "")
    assert menu["markIndex"] == -1 and p.cacheDialogPopUP.Shown and not p.cacheDialog.Shown


def test_delay_words_are_translated(host, kp, film, popups):
    p = playing(host, kp, film)
    with_subtitles(p, film, -600)
    host.translation("mark")
    p.napuniPrikaziPopUpListu("subtitlesMenu")
    assert rows_of(popups[-1])[3][0] == "\u00abSubtitle offset\u00bb (\u00abahead by\u00bb 0.6s)"


@pytest.mark.parametrize("subs_fps,video_rate,mark,extra", [
    (25.0, 25000, 3, ("Video FPS = 25.0", "moviefps")),
    (23.97, 23976, 0, ("Video FPS = 23.976", "moviefps")),
    (50, 0, 0, None),
    (30.0, -1, 5, None),
])
def test_frame_rate_menu(host, kp, film, popups, subs_fps, video_rate, mark, extra):
    p = play(host, kp, film, script={"info_int": {kp.iServiceInformation.sFrameRate: video_rate}})
    p.setSubsFps(subs_fps)
    p.napuniPrikaziPopUpListu("subtitleChangeFPSmenu")
    menu = shown(popups)
    rows = rows_of(menu)
    assert rows[:6] == [(r, r) for r in ("23.976", "23.980", "24.000", "25.000", "29.970", "30.000")]
    assert rows[6:] == ([extra] if extra else []) and menu["markIndex"] == mark


def test_a_failing_frame_rate_only_leaves_its_row_out(host, kp, film, popups, monkeypatch):
    p = playing(host, kp, film)
    p.napuniPrikaziPopUpListu("subtitleChangeFPSmenu")
    assert p.movieFPS == 25.0

    def fails(self, validOnly=False):
        raise RuntimeError("no info")
    monkeypatch.setattr(kp.KIVplayer, "getVideoFps", fails)
    p.napuniPrikaziPopUpListu("subtitleChangeFPSmenu")
    assert len(popups[-1]["text_in_rows"]) == 6 and p.movieFPS == 25.0


@pytest.mark.parametrize("title,title2,record,expected", [
    ("Film", "", {"bookmarks": [100 * TICKS, "abc", 3725 * TICKS]},
     [("00:00:00", "seek_to_start"), ("00:01:40", "position_bookmark-9000000"),
      ("01:02:05", "position_bookmark-335250000"), ("Clear Bookmarks", "clear_bookmarks"),
      ("Add New Bookmark", "add_bookmark")]),
    ("Film", "", {"bookmarks": ["abc"]},
     [("00:00:00", "seek_to_start"), ("Clear Bookmarks", "clear_bookmarks"), ("Add New Bookmark", "add_bookmark")]),
    # a stored number that is no integer is cut, and its row seeks to that integer
    ("Film", "", {"bookmarks": [9000000.0, " 90000 "]},
     [("00:00:00", "seek_to_start"), ("00:01:40", "position_bookmark-9000000"), ("00:00:01", "position_bookmark-90000"),
      ("Clear Bookmarks", "clear_bookmarks"), ("Add New Bookmark", "add_bookmark")]),
    ("Film", "", {"last position": 1}, [("00:00:00", "seek_to_start"), ("Add New Bookmark", "add_bookmark")]),
    ("Film", "", {"bookmarks": {"a": 1}}, [("00:00:00", "seek_to_start"), ("Add New Bookmark", "add_bookmark")]),
    ("Film", "", "not a record", [("00:00:00", "seek_to_start"), ("Add New Bookmark", "add_bookmark")]),
    ("Film - Trailer", "", {"bookmarks": [90000]}, [("00:00:00", "seek_to_start"), ("Add New Bookmark", "add_bookmark")]),
    ("Film", "Official TRAILER", {"bookmarks": [90000]},
     [("00:00:00", "seek_to_start"), ("Add New Bookmark", "add_bookmark")]),
])
def test_bookmark_menu(host, kp, film, popups, title, title2, record, expected):
    store_points({title: record})
    p = playing(host, kp, film, title, title2=title2)
    p.napuniPrikaziPopUpListu("bookmarkMenu")
    assert rows_of(shown(popups)) == expected and popups[-1]["markIndex"] == -1
    reads = host.events("outside.stuff.nestedJsonConfigRead")
    assert bool(reads) is ("trailer" not in (title + title2).lower())


def test_many_bookmarks_keep_the_fixed_rows_in_the_list(host, kp, film, popups):
    store_points({"Film": {"bookmarks": [i * TICKS for i in range(1, 31)]}})
    p = playing(host, kp, film, "Film")
    p.napuniPrikaziPopUpListu("bookmarkMenu")
    rows = rows_of(popups[-1])
    assert len(rows) == 25 and rows[-2:] == [("Clear Bookmarks", "clear_bookmarks"), ("Add New Bookmark", "add_bookmark")]
    assert p.cacheDialogPopUP.count_rows == 25


@pytest.mark.parametrize("player,ext3,gst,name,filters,first_rows,mark", [
    (1, True, True, "film.ts", (".py",),
     ["Play with Gstreamer", "Play with Exteplayer3", "Play with Gstreamer (App)", "Playing with DVB service"], 3),
    (5001, False, True, "film.mkv", (), ["Play with Gstreamer", "Playing with Gstreamer (App)"], 1),
    (1, False, False, "film.mkv", (".pyc",), ["Play with Gstreamer"], -1),
    (4097, False, False, "FILM.ASF", (".pyo",), ["Playing with Gstreamer", "Play with DVB service"], 0),
])
def test_settings_menu(host, kp, tmp_path, popups, player, ext3, gst, name, filters, first_rows, mark, monkeypatch):
    import Tools.KIVplayer.stuff as stuff
    monkeypatch.setattr(stuff, "EXTEPLAYER3_INSTALLED", ext3)
    monkeypatch.setattr(stuff, "GSTPLAYER_INSTALLED", gst)
    write_video_enhancement(*filters)
    path = str(tmp_path / name)
    open(path, "w").close()
    p = play(host, kp, path, "Film", player)
    p.napuniPrikaziPopUpListu("settingsMenu")
    rows = rows_of(shown(popups))
    backends = len(first_rows)
    assert [t for t, _ in rows[:backends]] == first_rows and rows[backends] == ("", "")
    rest = [i for _, i in rows[backends + 1:]]
    assert rest == (["change_aspect_ratio", "change_video_resolution"] + (["video_enhancement_setup"] if filters else [])
                    + ["", "player_options", "get_player_info"])
    assert popups[-1]["markIndex"] == mark == p.markPopUpIndex
    assert p.serviceExtension == name[name.rindex("."):]


def test_other_menu_names_show_nothing_and_keep_the_mark(host, kp, film, popups):
    p = playing(host, kp, film)
    assert p.markPopUpIndex == -1          # before any menu
    p.napuniPrikaziPopUpListu("SettingsMenu")
    assert popups[-1]["rows"] == 0 and popups[-1]["markIndex"] == -1
    p.napuniPrikaziPopUpListu("settingsMenu")
    p.napuniPrikaziPopUpListu("nothing")
    assert popups[-1]["markIndex"] == p.markPopUpIndex == 0


@pytest.mark.parametrize("left,top,menu,edges", [
    ("follow_buttons", "follow_buttons", "subtitlesMenu", ("x-690+w-10", "y-600-20")),
    (1200, 900, "bookmarkMenu", ("1200-690+w-10", 760)),         # two rows
    ("1200", "900", "bookmarkMenu", ("1200-690+w-10", 760)),     # numbers given as text count as numbers
    ("center", "center", "subtitlesMenu", ("center", "center")),
    ("center", 900, "bookmarkMenu", ("center", 760)),
])
def test_placement(host, kp, film, popups, left, top, menu, edges):
    p = playing(host, kp, film)
    p.internalSkin_context_menu_left, p.internalSkin_context_menu_top = left, top
    p.internalSkin_context_menu_x_offset, p.internalSkin_context_menu_y_offset = 10, 20
    mark(p, 6)
    b = p["button6"].instance
    x, y, w = b.position().x(), b.position().y(), b.size().width()
    p.napuniPrikaziPopUpListu(menu)
    call = popups[-1]
    want = [eval(e, {"x": x, "y": y, "w": w}) if isinstance(e, str) and e != "center" else e for e in edges]
    assert (call["pos_left"], call["pos_top"]) == tuple(want)
    assert (call["height"], call["width"], call["width_offset"]) == (60, 690, 0)
    if want[0] != "center":                          # the list itself stays on the screen
        assert p.cacheDialogPopUP.instance.position().x() == max(0, min(want[0], 1920 - 690))
