"""The player's infobar as its skin draws it: the marker stands on each button where the skin
puts it on the first, and the title lines show whole characters only, however long the title."""
import pytest

from hostsim import snapshot, view
from screen_support import film, film_source, marker_on, playing  # noqa: F401


def test_the_marker_stands_on_each_button_as_the_skin_draws_it(host, kp, film):
    p = playing(host, kp, film)
    assert marker_on(kp, p, 1)
    for index in (2, 3, 4, 5, 6, 7, 1):
        host.press("RIGHT")
        assert marker_on(kp, p, index), index
    for index in (7, 6):
        host.press("LEFT")
        assert marker_on(kp, p, index), index


def cut_lines(item):
    """The display lines the widget cuts: partly inside it, partly beyond an edge."""
    out = []
    for line, (x, y, w, h) in snapshot.line_boxes(item):
        meets = x < item.x + item.w and x + w > item.x and y < item.y + item.h and y + h > item.y
        inside = x >= item.x and y >= item.y and x + w <= item.x + item.w and y + h <= item.y + item.h
        if line.strip() and meets and not inside:
            out.append(line)
    return out


@pytest.mark.parametrize("title,title2", [
    ("A Very Long Film Name To Watch The Name Scroll Across The Row And Well Beyond It (2024)",
     "/media/hdd/movie/a folder with a name long enough to run past the end of the second line"),
    ("A.Very.Long.Film.Name.Without.A.Single.Blank.In.It.To.Run.Past.The.Row.2024.1080p.x264", "/media/hdd"),
    ("Žižkov – Ćevapi i Šljivovica, a Central European Title Long Enough to Wrap Twice (2024)", " "),
])
def test_the_title_lines_show_whole_characters_only(host, kp, film, title, title2):
    p = playing(host, kp, film, title, title2=title2)
    items = {i.name: i for i in view.items(p)}
    for name, text in (("title", title), ("title2", title2)):
        item = items[name]
        assert cut_lines(item) == [], name
        shown = [line for line, (x, y, w, h) in snapshot.line_boxes(item) if y + h <= item.y + item.h]
        assert shown and text.startswith(shown[0].rstrip()), (name, shown)
