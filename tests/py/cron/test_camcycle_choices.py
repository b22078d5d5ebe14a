"""The two choice dialogs: rows and values, keys, the fit around the question."""
import pytest

from hostsim import text_size

HOW_OFTEN = [("Daily", 0), ("Weekly", 1), ("Off", 2)]
WEEKDAYS = [("Sunday", 0), ("Monday", 1), ("Tuesday", 2), ("Wednesday", 3), ("Thursday", 4),
            ("Friday", 5), ("Saturday", 6)]


@pytest.fixture(params=["camcycledialog", "restartdaydialog"])
def dialog(request, cc):
    return getattr(cc, request.param)


def ask(host, cls, text="Question?"):
    results = []
    dlg = host.open_with_callback(lambda *r: results.append(r), cls, text)
    return dlg, results


@pytest.mark.parametrize("name,rows", [("camcycledialog", HOW_OFTEN), ("restartdaydialog", WEEKDAYS)])
def test_rows_translated_values_not(host, cc, name, rows):
    host.translation("mark")
    dlg, _ = ask(host, getattr(cc, name), "\u00abq\u00bb")
    assert dlg.list == [("\u00ab%s\u00bb" % t, v) for t, v in rows]
    assert dlg["list"].list is dlg.list
    assert dlg["text"].getText() == dlg["Text"].getText() == dlg.text == "\u00abq\u00bb"
    assert repr(dlg) == "%s(\u00abq\u00bb)" % str(type(dlg))
    assert dlg.getTitle() == "\u00abCam Restarter\u00bb"      # the host translates skin titles
    m = dlg["actions"]
    assert (m.contexts, m.prio) == (["MsgBoxActions", "DirectionActions"], -1)
    assert {k: v.__name__ for k, v in m.actions.items()} == {
        "cancel": "cancel", "ok": "ok", "up": "up", "down": "down", "left": "left", "right": "right",
        "upRepeated": "up", "downRepeated": "down", "leftRepeated": "left", "rightRepeated": "right"}
    host.press("EXIT")


@pytest.mark.parametrize("name,keys,value", [
    ("camcycledialog", [], 0),
    ("camcycledialog", ["DOWN"], 1),
    ("camcycledialog", ["DOWN", "DOWN"], 2),
    ("camcycledialog", ["UP"], 2),                       # the list wraps
    ("restartdaydialog", [], 0),
    ("restartdaydialog", ["DOWN"] * 6, 6),
    ("restartdaydialog", ["RIGHT"], 6),                  # a page down of a 190 high list of 30 rows
    ("restartdaydialog", ["RIGHT", "LEFT"], 0),
], ids=lambda v: "-".join(v) if isinstance(v, list) else str(v))
def test_ok_answers_the_rows_value(host, cc, name, keys, value):
    dlg, results = ask(host, getattr(cc, name))
    for k in keys:
        host.press(k)
    host.press("OK")
    assert results == [(value,)]


def test_held_keys_move_like_single_ones(host, cc):
    dlg, results = ask(host, cc.restartdaydialog)
    host.press("DOWN", long=True)          # each: the press and one repeat, a row apiece
    host.press("DOWN", long=True)
    host.press("UP", long=True)
    host.press("OK")
    assert results == [(2,)]


def test_exit_answers_minus_one(host, dialog):
    _, results = ask(host, dialog)
    host.press("DOWN")
    host.press("EXIT")
    assert results == [(-1,)]


def test_move_calls_the_native_list(host, cc):
    from enigma import eListbox
    dlg, results = ask(host, cc.restartdaydialog)
    dlg.move(eListbox.moveEnd)
    assert dlg["list"].getSelectedIndex() == 6
    host.press("EXIT")


def geometry(widget):
    i = widget.instance
    return (i.position().x(), i.position().y(), i.size().width(), i.size().height())


@pytest.mark.parametrize("name,extra,list_height", [("camcycledialog", 90, 80), ("restartdaydialog", 200, 190)])
@pytest.mark.parametrize("text", [
    "Select day!",
    "When should the cam restart?",
    "A question long enough to need two rows of the label, which is five hundred and twenty wide",
    "Line one\nline two\nline three",
], ids=["short", "usual", "wrapped", "three_lines"])
def test_the_window_fits_the_question(host, cc, name, extra, list_height, text):
    dlg, _ = ask(host, getattr(cc, name), text)
    tw, th = text_size(text, 22, 520)
    lw, lh = tw + 50, th + 50
    ww = max(lw + 60, 280)
    assert geometry(dlg) == (60 + (600 - ww) // 2, 245, ww, lh + extra)
    assert geometry(dlg["text"])[2:] == (lw, lh)
    assert geometry(dlg["list"]) == (0, lh, ww, list_height)
    host.press("EXIT")


def test_a_short_question_keeps_the_window_280_wide(host, cc):
    dlg, _ = ask(host, cc.camcycledialog, "Go?")
    assert geometry(dlg) == (220, 245, 280, 27 + 50 + 90)
    host.press("EXIT")
