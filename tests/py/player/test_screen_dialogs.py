"""The player screen's dialog hooks: the message dialog and the popup list take the remote's
keys and give them back, and OK on the message dialog reaches the answer handler."""
import pytest

from hostsim import keys
from screen_support import film, film_source, not_yet_lines, playing, workers_done  # noqa: F401


def key_state(p):
    return tuple(m for m in ("actions", "dialogactions", "dialog_popup_menu") if keys.is_bound(p[m]))


def test_the_hooks_move_the_keys(host, kp, film):
    p = playing(host, kp, film)
    assert key_state(p) == ("actions",)
    p.KIVdialogStart(-1, "Title", "Text", "information", False, False, True, False, 0)
    assert key_state(p) == ("dialogactions",) and keys.is_bound(p.cacheDialog["actions"]) and p.cacheDialog.Shown
    p.KIVdialogStop()
    assert key_state(p) == ("actions",) and not keys.is_bound(p.cacheDialog["actions"]) and not p.cacheDialog.Shown
    rows = [("One", "one"), ("Two", "two"), ("Three", "three")]
    p.KIVdialogPopUpMenuStart(3, rows, 60, 690, "center", 300, 0, 1)
    popup = p.cacheDialogPopUP
    assert key_state(p) == ("dialog_popup_menu",) and keys.is_bound(popup["actions"])
    assert (popup.Shown, popup.count_rows, popup.text_in_rows) == (True, 3, rows)
    assert popup.instance.size().width() == 690 and popup.instance.position().y() == 300
    host.press("DOWN")                         # the list's own map moves its mark
    assert popup.button_index == 1
    host.press("EXIT")
    assert key_state(p) == ("actions",) and not popup.Shown and not keys.is_bound(popup["actions"])


@pytest.mark.parametrize("kind,keys_pressed", [
    ("information", ["OK"]), ("OK button", ["OK"]), ("question", ["RIGHT", "OK"]), ("question", ["EXIT"]),
])
def test_answers_that_only_close(host, kp, film, kind, keys_pressed):
    p = playing(host, kp, film)
    p.question = "EndProgram"
    p.KIVdialogStart(-1, "Title", "Text", kind, False, kind == "question", kind == "OK button", False, 0)
    for k in keys_pressed:
        host.press(k)
    assert not p.cacheDialog.Shown and key_state(p) == ("actions",)
    host.run_pending()
    assert host.top() is p                    # the pending question id alone does nothing


def test_keys_of_the_popup_list(host, kp, film, capfd):
    p = playing(host, kp, film)
    p.KIVdialogPopUpMenuStart(2, [("A", "a"), ("B", "b")])
    capfd.readouterr()
    host.press("OK")
    assert not_yet_lines(capfd) == ["KIVdialogPopUpMenuResponse"]
    host.press("RIGHT")                       # the list goes and the mark moves on
    assert key_state(p) == ("actions",) and not p.cacheDialogPopUP.Shown and p.button_index == 2
    for key, method in (("GREEN", "aspectSelection"), ("YELLOW", "resolutionSelection"), ("MENU", "openMenu"),
                        ("RED", "openSubSupportDownloadScreen")):
        p.KIVdialogPopUpMenuStart(2, [("A", "a"), ("B", "b")])
        capfd.readouterr()
        host.press(key)
        assert not_yet_lines(capfd) == [method], key
    p.KIVdialogPopUpMenuStart(2, [("A", "a"), ("B", "b")])
    host.press("PAUSE")
    assert p.state == kp.InfoBarSeek.SEEK_STATE_PAUSE
    host.press("STOP")                        # with the list up, stop is the end of the film
    host.run_pending()
    assert "_hs_closed" in p.__dict__


@pytest.mark.parametrize("key,method", [
    ("GREEN", "aspectSelection"), ("YELLOW", "resolutionSelection"), ("RED", "openSubSupportDownloadScreen"),
    ("TEXT", "openSubSupportDownloadScreen"), ("BLUE", "openEmbeddedSubsList"), ("MENU", "openMenu"),
    ("INFO", "startMovieInfoDialog"), ("EPG", "startMovieInfoDialog"),
])
def test_the_player_keys_that_the_menus_answer(host, kp, film, capfd, key, method):
    playing(host, kp, film)
    capfd.readouterr()
    host.press(key)
    assert not_yet_lines(capfd) == [method]
