"""The information screen as its skins draw it, at 1080p and 720p: the free-memory figure in a
place of its own, right behind a caption that names it, on a row apart from the processor's
caption (which carries no figure)."""
from fresh import run_fresh
from hostsim import rendering, snapshot, view

FIGURE = "391 MB (39%)"


def drawn_texts(screen):
    """(text, left, top, right, bottom) on the desktop of every text the screen draws."""
    wx, wy = view.window(screen)[:2]
    out = []
    for item in view.items(screen, decorations=True):
        text = rendering.plain(view.label_text(item)).strip() if item.kind in ("label", "eLabel") else ""
        if text:
            x, y, w, h = snapshot.drawn_box(item)
            out.append((text, wx + x, wy + y, wx + x + w, wy + y + h))
    return out


def apart(a, b):
    return a[4] <= b[2] or b[4] <= a[2]


def check_free_memory_row(host):
    import Plugins.Extensions.tManager.KIVinfo as K
    host.converters["MemFree,Short"] = FIGURE
    screen = host.open(K.KIVinfo)
    picture = snapshot.draw(host)
    texts = drawn_texts(screen)
    (figure,) = [t for t in texts if t[0] == FIGURE]
    (cpu,) = [t for t in texts if t[0] == screen["cpuUsage"].getText().strip()]
    assert apart(figure, cpu), (figure, cpu)
    before = [t for t in texts if not apart(t, figure) and t[3] <= figure[1]]
    caption = max(before, key=lambda t: t[3])
    assert "free memory" in caption[0].lower() and figure[1] - caption[3] < 30, (caption, figure)
    # both are on the picture: the caption's and the figure's places hold the text's light pixels
    for _, left, top, right, bottom in (caption, figure):
        assert max(sum(p) for p in picture.crop((left, top, right, bottom)).getdata()) > 3 * 150
    assert snapshot.findings(host) == []


def test_the_free_memory_figure_has_a_row_and_caption_of_its_own(host):
    check_free_memory_row(host)


def _at_720():
    import hostsim
    check_free_memory_row(hostsim.start())


def test_the_same_at_1280_by_720():
    run_fresh(_at_720, {"KIV_DESKTOP": "1280x720"})
