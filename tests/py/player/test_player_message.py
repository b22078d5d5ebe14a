"""The player's message dialog: layout from the measured text, buttons and marker, the three
timers, the spinner and the background picture."""
import os

import pytest

import hostsim

# The skin's geometry: dialog 900 wide, title 50 high, buttons 60 high, the OK button 200 wide;
# the message font of size 30 measures 15 pixels a character and 36 a line.
TITLE, BUTTON, LINE = 50, 60, 36


@pytest.fixture
def dlg(kp, hosted):
    return hosted(kp.KIVMessage)


def geometry(widget):
    inst = widget.instance
    return (inst.position().x(), inst.position().y(), inst.size().width(), inst.size().height())


def pictures(host):
    return [os.path.basename(e.path) for e in host.events("pixmap.load") if "/images/message/" in e.path
            and not e.path.endswith(("grey.png", "red.png"))]


def test_construction(kp, dlg):
    assert dlg.skinName == "KIVplayerMessage4_corvel" and dlg.internalSkin == "corvel"
    assert (dlg.Shown, dlg.pitanje, dlg.button_index, dlg.odgovor, dlg.curr) == (False, False, 0, "", 1)
    assert not dlg.instance.isVisible()
    for name in ("screen_background", "imgname", "message", "timer", "button0", "button1", "buttonok",
                 "marker", "red", "grey", "pic"):
        assert name in dlg
    m = dlg["actions"]
    assert (m.contexts, m.prio) == (["OkCancelActions", "DirectionActions"], -1)
    assert sorted(m.actions) == ["down", "left", "ok", "right", "up"]


def test_a_count_that_is_no_whole_second_still_ends(host, dlg):
    dlg.start(5500, "t", "m", "information")
    seen = [dlg["timer"].getText()]
    for _ in range(6):
        host.advance(1000)
        seen.append(dlg["timer"].getText())
    assert seen[:6] == ["(4.5)", "(3.5)", "(2.5)", "(1.5)", "(0.5)", "(-0.5)"]
    assert seen[6] == "(-0.5)" and not dlg.timer1.isActive()


@pytest.mark.parametrize("text,yes_no,ok,height", [
    ("short", False, False, TITLE + 4 * 32),                      # a line of 36: the text is left out
    ("one\ntwo", False, False, TITLE + 2 * LINE + 3 * 32),
    ("short", True, False, TITLE + BUTTON + 4 * 32),
    ("one\ntwo", True, False, TITLE + 2 * LINE + BUTTON + 3 * 32),
    ("one\ntwo", False, True, TITLE + 2 * LINE + BUTTON + 3 * 32),
])
def test_layout_from_the_measured_text(dlg, text, yes_no, ok, height):
    dlg.start(-1, "Title", text, "question", False, yes_no, ok, False, 0)
    lines = text.count("\n") + 1
    assert geometry(dlg)[2:] == (900, height)
    assert geometry(dlg)[:2] == ((1920 - 900) // 2, (1080 - height) // 2)
    assert geometry(dlg["message"])[2:] == (740, lines * LINE + 32)
    assert geometry(dlg["red"])[2:] == geometry(dlg["grey"])[2:] == (900, height)
    row = TITLE + lines * LINE + 64
    if yes_no:
        assert geometry(dlg["button0"])[:2] == (160, row) and geometry(dlg["button1"])[:2] == (450, row)
        assert geometry(dlg["marker"])[:2] == (160, row) and dlg["marker"].getText() == "Yes"
    elif ok:
        assert geometry(dlg["buttonok"])[:2] == geometry(dlg["marker"])[:2] == (350, row)
        assert dlg["marker"].getText() == "OK"
    else:
        for n in ("button0", "button1", "buttonok", "marker"):
            assert geometry(dlg[n])[:2] == (-500, -500)


def test_wider_dialog_and_half_pixels(dlg):
    # a positive width offset tightens the spacing to 10; 901 / 2 - 200 / 2 drops its half pixel
    dlg.start(-1, "Title", "one\ntwo", "question", False, False, True, False, 1)
    assert geometry(dlg)[2:] == (901, TITLE + 2 * LINE + BUTTON + 3 * 10)
    assert geometry(dlg["message"])[2] == 741
    assert geometry(dlg["buttonok"])[:2] == (350, TITLE + 2 * LINE + 20)


def test_yes_no_answers_with_the_keys(host, dlg):
    dlg["actions"].execBegin()
    dlg.start(-1, "Q", "Really?", "question", False, True, False, False, 0)
    assert (dlg.odgovor, dlg.button_index) == ("Yes", 0)
    host.press("OK")
    assert dlg.odgovor == "Yes"
    host.press("RIGHT")
    assert dlg["marker"].getText() == "No" and geometry(dlg["marker"])[0] == 450
    host.press("RIGHT")
    host.press("UP")
    host.press("DOWN")
    assert dlg.response() == "No" and dlg.button_index == 1
    host.press("LEFT")
    host.press("LEFT")
    assert dlg.response() == "Yes" and dlg.button_index == 0 and geometry(dlg["marker"])[0] == 160
    dlg["actions"].execEnd()


def test_ok_notice_and_plain_notice(host, dlg):
    dlg.start(-1, "Done", "Saved.", "information", False, False, True, False, 0)
    assert (dlg.odgovor, dlg.button_index) == ("OK", -1)
    dlg.KeyLeft()
    dlg.KeyRight()
    assert dlg.button_index == -1 and dlg.response() == "OK"
    dlg.start(-1, "Note", "Plain.", "information", False, False, False, False, 0)
    assert dlg.response() == ""
    # both flags: the marker carries OK, the buttons stand as for a question, the answer is No
    dlg.start(-1, "Both", "?", "question", False, True, True, False, 0)
    assert (dlg["marker"].getText(), dlg.button_index) == ("OK", -1)
    assert geometry(dlg["button0"])[0] == 160
    dlg.KeyRight()
    assert dlg.button_index == -1 and dlg.response() == "No"


def test_red_panel_and_icons(host, dlg):
    dlg.start(-1, "E", "x", "error", True, False, False, False, 0)
    assert dlg["red"].visible and pictures(host) == ["error.png"]
    assert dlg.Shown and dlg["grey"].visible
    dlg.start(-1, "E", "x", "error", 1, False, False, False, 0)
    assert dlg["red"].visible
    dlg.start(-1, "E", "x", "error", "yes", False, False, False, 0)
    assert not dlg["red"].visible
    assert all(e.cached for e in host.events("pixmap.load") if e.path.endswith("/error.png"))


def test_spinner_turns_and_continues(host, dlg):
    dlg.start(-1, "Loading", "Please wait...", "animation")
    assert pictures(host) == []                      # the icon stays until the first tick
    host.advance(50)
    assert hostsim.pixmap_of(dlg["pic"]).endswith("/wait2.png")
    host.advance(50 * 21)
    assert hostsim.pixmap_of(dlg["pic"]).endswith("/wait23.png")
    host.advance(50)
    assert hostsim.pixmap_of(dlg["pic"]).endswith("/wait1.png")
    dlg.stop()
    host.advance(500)
    assert dlg.curr == 1 and not dlg.spinerTimer.isActive()
    dlg.start(-1, "Loading", "Again", "animation")
    host.advance(50)
    assert dlg.curr == 2
    # every frame file is read once, then the cache serves it
    loads = [e for e in host.events("pixmap.load") if "/wait" in e.path]
    assert all(e.cached for e in loads)


def test_background_picture_fills_the_dialog(host, dlg):
    dlg.start(-1, "Info", "one\ntwo", "information", False, False, False, True, 0)
    height = TITLE + 2 * LINE + 3 * 32
    (para,) = host.events("picload.para")
    assert para.values == (900, height, 0, 0, True, 1, "#00000000")
    (decode,) = host.events("picload.decode")
    assert decode.path.endswith("/skin/corvel/images/message/background.png")
    host.run_pending()
    assert hostsim.pixmap_of(dlg["screen_background"]).endswith("/background.png")
    assert dlg["screen_background"].visible
    assert geometry(dlg["screen_background"])[2:] == (900, height)


def test_unstretched_picture_is_set_at_once(host, dlg, tmp_path):
    pic = hostsim.write_png(str(tmp_path / "p.png"), 4, 4)
    dlg["screen_background"].hide()
    dlg.doProcessImage(pic)
    assert hostsim.pixmap_of(dlg["screen_background"]) == pic
    assert not dlg["screen_background"].visible
    assert [e.cached for e in host.events("pixmap.load") if e.path == pic] == [False]


def test_timers_stop_with_the_dialog(host, kp):
    d = host.session.instantiateDialog(kp.KIVMessage)
    d.start(7000, "t", "m", "animation")
    timers = (d.timer, d.timer1, d.spinerTimer)
    assert all(t.isActive() for t in timers)
    host.session.deleteDialog(d)
    assert not any(t.isActive() for t in timers)
    host.advance(10000)


@pytest.mark.parametrize("stretch", [False, True])
def test_a_picture_named_in_latin1_is_shown(host, dlg, tmp_path, stretch):
    pic = hostsim.write_png(os.fsdecode(os.fsencode(tmp_path) + b"/pozadina-\xe8.png"), 4, 4)
    dlg.start(-1, "Info", "one", "information")
    dlg.doProcessImage(pic, stretch)
    host.run_pending()
    shown = dlg["screen_background"].instance.pixmap
    assert shown is not None and shown.data == open(pic, "rb").read()
