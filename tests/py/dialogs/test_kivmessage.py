"""The message and yes/no dialog, hosted the way the file manager's screens host it."""
import pytest

from Plugins.SystemPlugins.FileManagerKIV.KIVMessage import KIVMessage


@pytest.fixture
def dlg(host):
    d = host.session.instantiateDialog(KIVMessage)
    yield d
    host.session.deleteDialog(d)


BACKGROUNDS = ("grey.png", "red.png")   # laid by the skin, not by the dialog


def icon_loads(host):
    return [e for e in host.events("pixmap.load") if not e.path.endswith(BACKGROUNDS)]


def loaded(host):
    return [e.path.rsplit("/", 1)[1] for e in icon_loads(host)]


def test_second_start_restarts_or_hides_the_count(host, dlg):
    dlg.start(7000, "t", "m", "information")
    host.advance(2000)
    assert dlg["timer"].getText() == "(4)"
    dlg.start(9000, "t", "m", "information")
    assert dlg["timer"].getText() == "(8)"
    host.advance(8999)
    assert dlg.Shown is True
    host.advance(1)
    assert dlg.Shown is False
    dlg.start(5000, "t", "m", "information")
    host.advance(1000)
    dlg.start(3000, "t", "m", "information")
    assert not dlg["timer"].visible
    host.advance(3000)
    assert dlg.Shown is False


def test_yes_no_selection_with_the_keys(host, dlg):
    dlg["actions"].execBegin()
    dlg.start(-1, "Question", "Delete it?", "question", False, True)
    marker, b0, b1 = dlg["marker"], dlg["button0"], dlg["button1"]
    assert (b0.getText(), b1.getText(), marker.getText()) == ("Yes", "No", "Yes")
    assert marker.instance.position() == b0.instance.position()
    assert dlg.response() == "Yes"
    for key, answer, under in [("RIGHT", "No", b1), ("RIGHT", "No", b1), ("LEFT", "Yes", b0),
                               ("LEFT", "Yes", b0), ("RIGHT", "No", b1)]:
        host.press(key)
        assert dlg.response() == answer
        assert marker.getText() == under.getText()
        assert marker.instance.position() == under.instance.position()
    assert dlg.odgovor == "No"
    dlg["actions"].execEnd()


def test_message_without_question(host, dlg):
    dlg.start(-1, "Q", "?", "question", False, True)
    dlg.KeyRight()
    assert dlg.response() == "No"
    dlg.start(-1, "Info", "Done", "information")
    assert dlg.response() == ""
    assert dlg.odgovor == "No"
    for name in ("button0", "button1", "marker"):
        p = dlg[name].instance.position()
        assert (p.x(), p.y()) == (-500, -500)


@pytest.mark.parametrize("yes_no", [False, True])
@pytest.mark.parametrize("h", [34, 55, 56, 68])
def test_layout_height_rule_and_centring(host, dlg, monkeypatch, h, yes_no):
    monkeypatch.setattr(dlg["message"], "getSize", lambda: (600, h))
    dlg.start(-1, "Title", "Text", "question", False, yes_no)
    title_h = dlg["imgname"].instance.size().height()
    button_h = dlg["button0"].instance.size().height() if yes_no else 0
    expected = title_h + button_h + 128 if h <= 55 else title_h + h + button_h + 96
    size = dlg.instance.size()
    assert size.height() == expected
    assert dlg["message"].instance.size().height() == h + 32
    for name in ("red", "grey"):
        s = dlg[name].instance.size()
        assert (s.width(), s.height()) == (size.width(), expected)
    pos = dlg.instance.position()
    assert (pos.x(), pos.y()) == ((1920 - size.width()) // 2, (1080 - expected) // 2)
    if yes_no:
        y = title_h + h + 64
        assert [(dlg[n].instance.position().x(), dlg[n].instance.position().y())
                for n in ("button0", "button1", "marker")] == [(160, y), (450, y), (160, y)]


def test_red_flag_and_icon(host, dlg):
    dlg.start(-1, "Error", "Broken", "error", True)
    assert dlg["red"].visible
    assert loaded(host)[-1] == "error.png"
    assert all(e.cached for e in icon_loads(host))
    dlg.start(-1, "Info", "Fine", "information", False)
    assert not dlg["red"].visible
    assert loaded(host)[-1] == "information.png"
    dlg.start(-1, "Plain", "No icon", None)
    assert not dlg["pic"].visible


def test_spinner_continues_across_runs_and_stops(host, dlg):
    dlg.start(-1, "Wait", "Working", "animation")
    host.run_pending()
    assert loaded(host) == []            # the first frame comes with the first tick
    host.advance(150)
    assert loaded(host) == ["wait2.png", "wait3.png", "wait4.png"]
    dlg.stop()
    host.advance(500)
    assert len(loaded(host)) == 3
    dlg.start(-1, "Wait", "Again", "animation")
    host.advance(50 * 12)
    frames = loaded(host)[3:]
    assert frames[0] == "wait5.png"
    assert frames[-3:] == ["wait14.png", "wait1.png", "wait2.png"]
    # An icon message replaces the spinner for good.
    dlg.start(-1, "Error", "Failed", "error")
    n = len(loaded(host))
    host.advance(500)
    assert loaded(host)[n - 1:] == ["error.png"]
    assert dlg.curr == 2


def test_close_timer_hides_without_host_stop(host, dlg):
    dlg.start(100, "Note", "Short", "information")
    host.advance(100)
    assert dlg.Shown is False
    assert not dlg.shown


def test_deleted_dialog_stops_its_timers(host):
    d = host.session.instantiateDialog(KIVMessage)
    d.start(7000, "Note", "Counting", "animation")
    host.advance(1000)
    timers = (d.timer, d.timer1, d.spinerTimer)
    host.session.deleteDialog(d)
    host.run_pending()
    assert not any(t.isActive() for t in timers)
    host.advance(10000)   # nothing ticks into the deleted dialog (the fixture fails on errors)
