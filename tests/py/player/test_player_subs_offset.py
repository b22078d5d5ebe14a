"""The subtitle-offset display: status line, marker steps and the 60-second limit."""
import pytest


@pytest.fixture
def panel(kp, hosted):
    return hosted(kp.KIVSubsOffset)


def marker(panel):
    p = panel["slider"].instance.position()
    return p.x(), p.y()


def test_construction(panel):
    assert panel.skinName == "KIVplayerSubStatus_corvel" and panel.stand_alone is True
    assert panel.Shown is False and not panel.instance.isVisible()
    assert panel["title"].getText() == "Subtitle offset"
    assert panel["status"].getText() == panel["slider"].getText() == ""


@pytest.mark.usefixtures("user_language")
@pytest.mark.parametrize("text,line,step", [
    ("Delayed by: 200:neg", "Delayed by 0.2s", -1),
    ("Ahead by: 1400:pos", "Ahead by 1.4s", +1),
    ("Ahead by: 1400.5:pos", "Ahead by 1.4s", +1),                     # whole milliseconds count
    (": 0:neg", " 0.0s", -1),
    ("Delayed by: 59800:neg", "Delayed by 59.8s", -1),
    ("Décalage : retard: 1200:neg", "Décalage : retard 1.2s", -1),   # a translated label with a colon
])
def test_status_line_and_marker(panel, text, line, step):
    x, y = marker(panel)
    panel.setStatus(text)
    assert panel["status"].getText() == line
    assert marker(panel) == (x + step, y)
    assert panel.Shown is True and panel.instance.isVisible()


@pytest.mark.parametrize("shown", [False, True])
def test_the_limit_changes_nothing_on_screen(panel, shown):
    if shown:
        panel.setStatus("Ahead by: 400:pos")
    before = (panel["status"].getText(), marker(panel), panel.instance.isVisible())
    panel.setStatus("Delayed by: 60000:neg")
    assert (panel["status"].getText(), marker(panel), panel.instance.isVisible()) == before
    assert panel.Shown is True


def test_marker_returns_and_stop_leaves_it(panel):
    start = marker(panel)
    for _ in range(10):
        panel.setStatus("Delayed by: 200:neg")
    panel.stop()
    assert panel.Shown is False and not panel.instance.isVisible()
    panel.stop()
    for _ in range(10):
        panel.setStatus("Ahead by: 200:pos")
    assert marker(panel) == start and panel.instance.isVisible()


def test_a_text_that_is_no_status_is_refused(panel):
    with pytest.raises(ValueError):
        panel.setStatus("Delayed by")
    assert panel.Shown is False


def test_the_marker_runs_on_a_track_across_the_panel(host, panel):
    """As drawn: the marker's row holds a track to both sides of it, over most of the panel."""
    from hostsim import snapshot
    panel.setStatus("Delayed by: 200:neg")
    picture = snapshot.draw(host)
    wx, wy = panel.instance.position().x(), panel.instance.position().y()
    width = panel.instance.size().width()
    slider = panel["slider"].instance
    x, y = wx + slider.position().x(), wy + slider.position().y() + slider.size().height() // 2
    window = picture.getpixel((wx + 2, wy + 2))
    track = [c for c in range(wx, wx + width) if picture.getpixel((c, y)) != window]
    left = [c for c in track if c < x]
    right = [c for c in track if c >= x + slider.size().width()]
    assert len(left) > width // 3 and len(right) > width // 3, (len(left), len(right))
