"""The data we ship with the code we ship: with the player's own config.json and skin, every popup
menu opens on the screen, whatever button it follows and however many rows it has."""
import json
import os

import pytest

from hostsim import snapshot
from menus_support import store_points
from screen_support import TICKS, film, film_source, mark, playing  # noqa: F401


def shipped_settings(kp):
    with open(kp.internalConfigPath) as f:
        return json.load(f)


def on_screen(host, popup):
    x, y = popup.instance.position().x(), popup.instance.position().y()
    w, h = popup.instance.size().width(), popup.instance.size().height()
    return 0 <= x and 0 <= y and x + w <= 1920 and y + h <= 1080 and h > 0


@pytest.mark.parametrize("bookmarks", [0, 3, 30])
@pytest.mark.parametrize("opening", ["MENU", "button 5", "button 6", "button 7", "frame rates"])
def test_every_menu_opens_on_the_screen(host, kp, film, opening, bookmarks):
    settings = shipped_settings(kp)
    assert settings["corvel_context_menu_left"] == "follow_buttons"      # the shipped file is read
    store_points({"Film (2019)": {"last position": "0", "percent": "0.0",
                                  "bookmarks": [(60 + 10 * i) * TICKS for i in range(bookmarks)]}})
    p = playing(host, kp, film)
    if opening == "MENU":
        host.press("MENU")
    elif opening == "frame rates":                     # the subtitles menu's "Change FPS" row
        p.showME()
        mark(p, 6)
        p.napuniPrikaziPopUpListu("subtitleChangeFPSmenu")
    else:
        p.showME()
        mark(p, int(opening[-1]))
        host.press("OK")
    popup = p.cacheDialogPopUP
    assert popup.Shown and popup.count_rows > 1
    assert on_screen(host, popup), (popup.instance.position().x(), popup.instance.position().y(),
                                    popup.instance.size().width(), popup.instance.size().height())
    assert not [f for f in snapshot.findings(host) if "leaves the screen" in f]
    # the list follows the marked button, from its left edge, and stands on the bar's top edge
    button = p["button%d" % p.button_index].instance
    assert popup.instance.position().x() == button.position().x()
    bottom = settings["corvel_context_menu_top"] - settings["corvel_context_menu_y_offset"]
    if popup.count_rows * 60 <= bottom:
        assert popup.instance.position().y() + popup.instance.size().height() == bottom
    host.press("EXIT")


def test_a_long_bookmark_list_fits_the_screen_with_all_its_rows(host, kp, film):
    store_points({"Film (2019)": {"last position": "0", "percent": "0.0",
                                  "bookmarks": [(60 + 10 * i) * TICKS for i in range(30)]}})
    p = playing(host, kp, film)
    p.showME()
    mark(p, 5)
    host.press("OK")
    popup = p.cacheDialogPopUP
    assert popup.count_rows == 25 and popup.instance.size().height() <= 1080
    last = popup["button24"].instance
    assert last.position().y() + last.size().height() <= popup.instance.size().height()
    for _ in range(24):
        host.press("DOWN")
    assert popup.button_index == 24 and popup.response()[1] == "add_bookmark"     # the last row too
    host.press("EXIT")
