"""The subtitle page: the subtitles of a real film, the row texts by kind, the marker and the
shown subtitle added to the list, the quick-menu row, switching subtitles with OK, and
SubtitleSelection over the session's infobar."""
import pytest

from trackmedia import play
from trackplayer import DVDPlayer, Player, settings_labels, stream_texts

EXAMPLES = [(0, 502, 1, 1, "eng"), (1, 100, 80, 1, "hrv"), (1, 100, 1, 0, "deu"), (2, 0, 4, 0, "und"),
            (2, 3, 9, 0, "xx"), (5, 7, 0, 0, "eng")]


def open_page(host, tm, subtitles, selected=None, shown=True, player_class=Player, **fields):
    play(host, "/media/hdd/movie/subs.mkv", subtitles=subtitles, **fields)
    player = host.open(player_class)
    player.selected_subtitle = selected
    player.subtitle_window.shown = shown
    return host.open(tm.SubtitleSelection, player)


def test_the_subtitles_of_a_real_film(host, tm, film):
    play(host, film)
    player = host.open(Player)
    s = host.open(tm.AudioSelection, player, page=tm.PAGE_SUBTITLES)
    assert s.getTitle() == "Subtitle selection"
    assert stream_texts(s) == [("1", "SRT file", "English", ""), ("2", "ASS file", "Croatian", "")]
    assert settings_labels(s) == [] and not s["key_red"].getBoolean()
    host.press("DOWN")
    host.press("OK")                                     # the Croatian subtitles, by their first five items
    assert player.enabled == [(2, 1, 3, 0, "hrv")] and player.subtitle_window.shown is True


def test_row_texts_by_kind(host, tm):
    host.translation("mark")
    s = open_page(host, tm, EXAMPLES, shown=False)
    assert stream_texts(s) == [("1f6", "DVB", "«English»", ""), ("150", "teletext", "«Croatian»", ""),
                               ("801", "teletext", "«German»", ""), ("1", "SRT file", "", ""),
                               ("4", "«unknown»: 9", "xx", ""), ("7", "?", "«English»", "")]
    assert [row[0] for row in s["streams"].list] == EXAMPLES and s.getTitle() == "«Subtitle selection»"
    host.press("EXIT")


@pytest.mark.parametrize("subtitles,texts", [
    ([(2, 0, 4, 0)], [("1", "SRT file", "", "")]),                        # four items: no language
    ([(2, "x", 4, 0, "eng")], [("x", "?", "English", "")]),                # not numeric: "?" with item 1
    ([(1, 5)], [("5", "?", "", "")]),                                      # short
    ([(2, 1, 4, 0, 7)], [("2", "SRT file", "", "")]),                      # a language that is no text
    ([(2, 0, 7, 0, "eng")], [("1", "unknown: 7", "English", "")]),
])
def test_incomplete_tuples_do_not_abort_the_page(host, tm, subtitles, texts):
    s = open_page(host, tm, subtitles, shown=False)
    assert stream_texts(s) == texts
    host.press("EXIT")


SUBS = [(2, 0, 4, 0, "eng"), (2, 1, 3, 0, "hrv")]


@pytest.mark.parametrize("selected,shown,texts,index,quick", [
    ((2, 1, 3, 0, "hrv"), True, [("1", "SRT file", "English", ""), ("2", "ASS file", "Croatian", "X")], 1, True),
    ((2, 1, 3, 0, "deu"), True, [("1", "SRT file", "English", ""), ("2", "ASS file", "Croatian", "X")], 1, True),
    ((0, 502, 0, 0, "eng"), True, [("1", "SRT file", "English", ""), ("2", "ASS file", "Croatian", ""),
                                   ("1f6", "DVB", "English", "X")], 2, True),
    ((2, 1, 3, 0, "hrv"), False, [("1", "SRT file", "English", ""), ("2", "ASS file", "Croatian", "")], 0, True),
    ((0, 0, 0, 0), True, [("1", "SRT file", "English", ""), ("2", "ASS file", "Croatian", "")], 0, False),
    ((0, 0, 0, 0, "und"), True, [("1", "SRT file", "English", ""), ("2", "ASS file", "Croatian", "")], 0, True),
    (None, True, [("1", "SRT file", "English", ""), ("2", "ASS file", "Croatian", "")], 0, False),
])
def test_marker_added_row_and_quick_menu_row(host, tm, selected, shown, texts, index, quick):
    s = open_page(host, tm, SUBS, selected, shown)
    assert stream_texts(s) == texts and s["streams"].getIndex() == index
    assert settings_labels(s) == (["Subtitle Quickmenu"] if quick else [])
    assert s["key_red"].getBoolean() is quick and not s["key_green"].getBoolean()
    host.press("EXIT")


def test_two_matching_rows_are_marked_the_later_selected(host, tm):
    s = open_page(host, tm, SUBS + [(2, 1, 3, 0, "deu"), (2, 2, 4, 0, "fra")], (2, 1, 3, 0, "hrv"))
    assert [t[3] for t in stream_texts(s)] == ["", "X", "X", ""] and s["streams"].getIndex() == 2
    host.press("EXIT")


@pytest.mark.parametrize("fields,selected,texts", [
    ({"subtitle": False}, (2, 1, 3, 0, "hrv"), [("2", "ASS file", "Croatian", "X")]),   # the shown one only
    ({"subtitle": False}, None, []),
    ({}, None, []),                                                       # an empty list
])
def test_no_subtitle_list(host, tm, fields, selected, texts):
    s = open_page(host, tm, [], selected, **fields)
    assert stream_texts(s) == texts and s["streams"].getIndex() == 0
    host.press("EXIT")


def test_a_shown_subtitle_without_a_service_list_is_the_whole_list(host, tm):
    s = open_page(host, tm, [], (2, 1, 3, 0, "hrv"), subtitle=False)

    class NoList:
        def getSubtitleList(self):
            return None
    host.session.nav.getCurrentService().subtitle = lambda: NoList()
    assert s.getSubtitleList() == [(2, 1, 3, 0, "hrv")]
    s.fillList()
    assert stream_texts(s) == [("2", "ASS file", "Croatian", "X")]
    host.press("EXIT")


def test_the_dvd_player_gets_no_quick_menu_row(host, tm):
    s = open_page(host, tm, SUBS, (2, 1, 3, 0, "hrv"), player_class=DVDPlayer)
    assert ".DVDPlayer'>" in repr(s.infobar) and settings_labels(s) == []
    host.press("EXIT")


def test_ok_switches_subtitles(host, tm):
    closed = []
    play(host, "/media/hdd/movie/subs.mkv", subtitles=SUBS)
    player = host.open(Player)
    player.enableSubtitle((2, 1, 3, 0, "hrv"))
    s = host.open_with_callback(closed.append, tm.SubtitleSelection, player)
    assert s["streams"].getIndex() == 1
    host.press("OK")                                     # the one shown: subtitles off
    assert player.enabled[-1] is None and player.selected_subtitle is None and closed == [0]
    s = host.open_with_callback(closed.append, tm.SubtitleSelection, player)
    host.press("OK")                                     # another: its first five items
    assert player.enabled[-1] == (2, 0, 4, 0, "eng") and closed == [0, 0]


def test_ok_on_the_shown_subtitle_keeps_the_selection_through_the_rebuild(host, tm):
    play(host, "/media/hdd/movie/subs.mkv", subtitles=SUBS + [(2, 2, 4, 0, "fra")])
    player = host.open(Player)
    player.enableSubtitle((2, 1, 3, 0, "hrv"))
    s = host.open(tm.SubtitleSelection, player)
    indexes = []
    s["streams"].onSelectionChanged.append(lambda: indexes.append(s["streams"].getIndex()))
    host.press("OK")
    assert indexes[-2:] == [0, 1]                        # the rebuild selects row 0, then the row comes back


def test_enable_subtitle_with_the_shown_value_calls_nothing(host, tm):
    s = open_page(host, tm, SUBS, (2, 1, 3, 0, "hrv"))
    s.enableSubtitle((2, 1, 3, 0, "hrv"))
    assert s.infobar.enabled == []
    s.enableSubtitle((2, 1, 3, 0, "deu"))               # another as a whole value
    assert s.infobar.enabled == [(2, 1, 3, 0, "deu")]
    host.press("EXIT")


@pytest.mark.parametrize("window", ["missing", "no shown", "raises"])
def test_a_player_without_a_subtitle_window_shows_none(host, tm, window):
    class Broken:
        @property
        def shown(self):
            raise RuntimeError("gone")
    s = open_page(host, tm, SUBS, (2, 1, 3, 0, "hrv"))
    if window == "missing":
        del s.infobar.subtitle_window
    else:
        s.infobar.subtitle_window = object() if window == "no shown" else Broken()
    assert s.subtitlesEnabled() is False
    s.fillList()
    assert [t[3] for t in stream_texts(s)] == ["", ""] and settings_labels(s) == ["Subtitle Quickmenu"]
    host.press("EXIT")


def test_right_opens_the_quick_menu_for_a_shown_subtitle(host, tm):
    s = open_page(host, tm, SUBS, (2, 1, 3, 0, "hrv"))
    host.press("UP")                                     # from the marked row to the first
    host.press("UP")                                     # the quick-menu row
    host.press("RIGHT")
    quick = host.top()
    assert isinstance(quick, tm.QuickSubtitlesConfigMenu) and quick.infobar is s.infobar
    host.press("EXIT")
    assert host.top() is s
    host.press("RED")                                    # its colour key does the same, from either focus
    assert isinstance(host.top(), tm.QuickSubtitlesConfigMenu)
    host.press("EXIT")
    host.press("OK")
    assert isinstance(host.top(), tm.QuickSubtitlesConfigMenu)
    host.press("EXIT")
    host.press("EXIT")


def test_subtitle_selection_over_the_sessions_infobar(host, tm):
    play(host, "/media/hdd/movie/subs.mkv", subtitles=SUBS)
    bar = host.session.infobar
    bar.enableSubtitle((2, 0, 4, 0, "eng"))
    s = host.open(tm.SubtitleSelection)
    assert s.infobar is bar and stream_texts(s)[0][3] == "X"
    host.press("DOWN")
    host.press("OK")
    assert bar.selected_subtitle == (2, 1, 3, 0, "hrv") and bar.subtitle_window.shown is True
    assert host.events("service.subtitle")[-1].track == (2, 1, 3, 0, "hrv")
