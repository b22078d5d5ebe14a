"""The popup list: rows, colours, width, place, the keys and the answer."""
import json

import pytest
from enigma import gRGB

WHITE, YELLOW = gRGB(0xFFFFFF), gRGB(0xFFFF00)


@pytest.fixture
def popup(kp, hosted, host):
    p = hosted(kp.KIVpopUpMenu)
    p["actions"].execBegin()
    yield p
    p["actions"].execEnd()


def rows(n, blank=()):
    return [("" if i in blank else "Row %d" % i, "ID_%d" % i) for i in range(n)]


def geometry(widget):
    inst = widget.instance
    return (inst.position().x(), inst.position().y(), inst.size().width(), inst.size().height())


def colour(popup, i):
    return popup["button%d" % i].instance.attrs.get("foregroundColor")


def test_construction(popup):
    assert popup.skinName == "KIVplayerpopupMenuCenter_corvel" and popup.Shown is False
    assert (popup.button_index, popup.odgovor0, popup.odgovor1, popup.odgovor2) == (0, "", "", "")
    assert all("button%d" % i in popup for i in range(25)) and "button25" not in popup
    assert (popup.internalSkin_context_menu_font_color,
            popup.internalSkin_context_menu_highlight_font_color) == ("#FFFFFF", "#FFFF00")
    m = popup["actions"]
    assert (m.contexts, m.prio, sorted(m.actions)) == (["OkCancelActions", "DirectionActions"], -1,
                                                        ["down", "ok", "up"])


def test_a_list_of_25_rows_shows_every_row(popup):
    r = rows(25)
    popup.start(25, r, 60, 690, "center", "center", 0, -1)
    assert [popup["button%d" % i].getText() for i in range(25)] == [x[0] for x in r]
    # 25 rows of 60 pixels are taller than the screen: the rows shrink until they all fit on it
    assert geometry(popup["button24"]) == (0, 24 * 43, 690, 43)
    assert geometry(popup)[2:] == (690, 25 * 43) and geometry(popup["grey"]) == (0, 0, 690, 1075)
    assert geometry(popup)[:2] == ((1920 - 690) // 2, (1080 - 1075) // 2)
    assert popup.Shown and popup.instance.isVisible() and popup.text_in_rows is r


def test_more_rows_than_the_list_holds_show_the_first_25(popup, host):
    popup.start(30, rows(30), 60, 690, 0, 0, 0, -1)
    assert popup.count_rows == 25 and geometry(popup)[3] == 1075
    host.press("UP")
    assert popup.button_index == 24 and popup.response() == ("Row 24", "ID_24", "")
    popup.start(10, rows(4), 60, 690, 0, 0, 0, -1)       # fewer rows given than asked for
    assert popup.count_rows == 4


@pytest.mark.parametrize("n,blank,keys,index", [
    (5, (), ["UP"], 4),
    (5, (), ["DOWN"] * 5, 0),
    (1, (), ["UP", "DOWN", "UP"], 0),
    (5, (2,), ["DOWN", "DOWN"], 3),
    (5, (2,), ["DOWN", "DOWN", "UP"], 1),
    (6, (2, 3), ["DOWN", "DOWN"], 3),
    (5, (4,), ["DOWN"] * 4, 0),          # a blank last row never takes the marker
    (5, (4,), ["UP"], 3),
    (5, (0,), ["DOWN", "UP"], 4),        # nor a blank first row
    (5, (0,), ["UP"] * 4, 1),
])
def test_up_and_down(popup, host, n, blank, keys, index):
    r = rows(n, blank)
    popup.start(n, r, 60, 690, 0, 0, 0, -1)
    for k in keys:
        host.press(k)
    assert popup.button_index == index
    assert popup["marker"].getText() == r[index][0]
    assert geometry(popup["marker"])[:2] == (0, index * 60)
    assert popup.response()[1] == r[index][1]


def test_marked_row_colours_and_the_selection_stays_on_row_0(popup):
    popup.start(5, rows(5), 60, 690, 0, 0, 0, 2)
    assert [colour(popup, i) for i in range(5)] == [WHITE, WHITE, YELLOW, WHITE, WHITE]
    assert popup.button_index == 0 and popup.response() == ("Row 0", "ID_0", "")
    popup.start(5, rows(5), 60, 690, 0, 0, 0, -1)
    assert [colour(popup, i) for i in range(5)] == [WHITE] * 5


def test_answer_fields(popup, host):
    popup.start(3, [("  Padded  ", " id ", " x "), ("Two",), ("Three", "ID_3")], 60, 690, 0, 0, 0, -1)
    assert popup["button0"].getText() == "  Padded  " and popup.odgovor0 == "  Padded  "
    assert (popup.odgovor1, popup.odgovor2) == (" id ", " x ")
    assert popup.response() == ("Padded", "id", "x")
    host.press("DOWN")
    assert popup.response() == ("Two", "", "")
    popup.stop()
    assert popup.response() == ("Two", "", "") and not popup.Shown


def test_width_present_auto_and_given(popup):
    popup.start(2, [("abc", "a"), ("abcdefghij", "b")], 60, "auto", 0, 0, 20, -1)
    # the row font of size 30 measures 15 pixels a character
    assert geometry(popup["button0"])[2] == 150 + 20 and geometry(popup["marker"])[2] == 170
    popup.start(1, [("", "")], 0, 0, 0, 0, 0, -1)       # the player's reset: zero height, same width
    assert geometry(popup)[2:] == (170, 0)
    popup.start(2, rows(2), 60, None, 0, 0, 0, -1)
    assert geometry(popup)[2] == 170
    popup.start(2, rows(2), 60, 400, 0, 0, 0, -1)
    assert geometry(popup)[2] == 400


@pytest.mark.parametrize("left,top,corner", [
    ("center", "center", ((1920 - 691) / 2, (1080 - 180) / 2)),
    (100, "center", (100, (1080 - 180) / 2)),
    ("center", 40, ((1920 - 691) / 2, 40)),
    (100, 40, (100, 40)),
    ("100", "40", (100, 40)),
])
def test_placement(popup, left, top, corner):
    popup.start(3, rows(3), 60, 691, left, top, 0, -1)
    assert geometry(popup)[:2] == (int(corner[0]), int(corner[1]))


def test_left_and_right_select_the_ends(popup):
    popup.start(4, rows(4), 60, 690, 0, 0, 0, -1)
    popup.keyRight()
    assert popup.button_index == 3 and popup["marker"].getText() == "Row 3"
    popup.keyLeft()
    assert popup.button_index == 0 and geometry(popup["marker"])[:2] == (0, 0)


@pytest.mark.parametrize("settings,expected", [
    ({"corvel_context_menu_font_color": "#00FF00", "corvel_context_menu_highlight_font_color": "#0000FF"},
     ("#00FF00", "#0000FF")),
    ({"corvel_context_menu_font_color": "#00FF00"}, ("#FFFFFF", "#FFFF00")),
    (None, ("#FFFFFF", "#FFFF00")),
])
def test_colours_come_together_or_not_at_all(kp, hosted, tmp_path, monkeypatch, settings, expected):
    path = tmp_path / "config.json"
    if settings is not None:
        path.write_text(json.dumps(settings))
    monkeypatch.setattr(kp, "internalConfigPath", str(path))
    p = hosted(kp.KIVpopUpMenu)
    assert (p.internalSkin_context_menu_font_color, p.internalSkin_context_menu_highlight_font_color) == expected


def test_a_colour_the_host_cannot_read_gives_the_defaults(popup):
    popup.internalSkin_context_menu_font_color = "not a colour"
    popup.start(2, rows(2), 60, 690, 0, 0, 0, 1)
    assert [colour(popup, i) for i in range(2)] == [WHITE, YELLOW]
