"""The host's standby and its queue of notices: POWER puts the box in standby from a screen that
allows it, the standby screen alone hears POWER then (the global key map is off), and a notice
waits until the InfoBar is on top and in exec."""
import pytest

import hostsim
from GlobalActions import globalActionMap
from Screens import Standby
from Screens.InfoBar import MoviePlayer
from Screens.MessageBox import MessageBox
from Tools import Notifications
from enigma import eServiceReference
from hostsim import keys

from test_host_screens import Probe

AUX, ENCODER = 2, 0
LIVE = hostsim.LIVE_SERVICE + ":Stand-in TV"


def test_power_puts_the_box_in_standby_and_wakes_it(host):
    infobar = host.top()
    host.press("POWER")
    standby = host.top()
    assert isinstance(standby, Standby.Standby) and Standby.inStandby is standby
    assert [e.ref for e in host.events("nav.stop")] == [LIVE] and host.av["input"] == AUX
    assert not keys.is_bound(globalActionMap) and standby.getTitle() == "Standby"
    host.press("POWER")
    assert host.top() is infobar and Standby.inStandby is None
    assert [e.ref for e in host.events("nav.play")] == [LIVE] and host.av["input"] == ENCODER
    assert keys.is_bound(globalActionMap)


def test_standby_pauses_a_film_and_plays_it_on(host):
    host.service.script("/media/hdd/film.mkv", length=90000 * 60)
    player = host.open(MoviePlayer, eServiceReference("4097:0:0:0:0:0:0:0:0:0:/media/hdd/film.mkv"))
    host.press("POWER")
    assert isinstance(host.top(), Standby.Standby) and player.seekstate == player.SEEK_STATE_PAUSE
    assert host.events("nav.stop") == []
    host.press("POWER")
    assert host.top() is player and player.seekstate == player.SEEK_STATE_PLAY


def test_power_over_a_screen_that_allows_no_standby_or_while_one_closes_does_nothing(host):
    probe = host.open(Probe, [])
    host.press("POWER")
    assert host.top() is probe and Standby.inStandby is None
    host.answer(None)
    player = host.open(MoviePlayer, eServiceReference("4097:0:0:0:0:0:0:0:0:0:/media/hdd/film.mkv"))
    player.close()                  # the session is out of exec until the close's next round
    keys.dispatch_key("POWER", "m")
    keys.dispatch_key("POWER", "b")
    host.run_pending()
    assert host.top() is host.session.infobar and Standby.inStandby is None and host.av["input"] == ENCODER


def test_a_reset_leaves_standby_and_drops_the_listeners_of_the_screens_it_drops(host):
    host.open(MoviePlayer, eServiceReference("4097:0:0:0:0:0:0:0:0:0:/media/hdd/film.mkv"))
    host.press("POWER")
    host.reset()
    assert Standby.inStandby is None and keys.is_bound(globalActionMap) and host.av["input"] == ENCODER
    Notifications.AddNotification(MessageBox, "after the reset", type=MessageBox.TYPE_INFO)
    assert shown_notice(host) == "after the reset"
    host.press("OK")
    host.press("POWER")
    assert isinstance(host.top(), Standby.Standby)


def shown_notice(host):
    top = host.top()
    return isinstance(top, MessageBox) and top.text


@pytest.mark.parametrize("under", ["infobar", "movie player"])
def test_a_notice_is_shown_at_once_over_the_infobar_or_the_movie_player_as_a_simple_message(host, under):
    if under == "movie player":
        host.open(MoviePlayer, eServiceReference("4097:0:0:0:0:0:0:0:0:0:/media/hdd/film.mkv"))
    below = host.top()
    Notifications.AddNotification(MessageBox, "Timer ended", type=MessageBox.TYPE_INFO)
    assert shown_notice(host) == "Timer ended" and host.top().skinName == ["MessageBoxSimple", "MessageBox"]
    assert Notifications.current_notifications == [(None, host.top())] and not Notifications.notifications
    host.press("OK")
    assert host.top() is below and Notifications.current_notifications == []
    if under == "movie player":
        host.press("STOP")          # a closed player listens no more
        Notifications.AddNotification(MessageBox, "later", type=MessageBox.TYPE_INFO)
        assert shown_notice(host) == "later"


@pytest.mark.parametrize("over", ["standby", "screen"])
def test_notices_wait_for_the_infobar_and_come_one_at_a_time(host, over):
    infobar = host.top()
    if over == "standby":
        host.press("POWER")
    else:
        answers = []
        host.open_with_callback(answers.append, MessageBox, "Delete?")
    covering = host.top()
    Notifications.AddNotification(MessageBox, "first", type=MessageBox.TYPE_INFO)
    Notifications.AddNotification(MessageBox, "second", type=MessageBox.TYPE_INFO)
    assert host.top() is covering and len(Notifications.notifications) == 2
    host.press("POWER" if over == "standby" else "OK")       # the covering screen's own key
    assert over == "standby" or answers == [True]
    assert shown_notice(host) == "first"
    host.press("OK")
    assert shown_notice(host) == "second"
    host.press("OK")
    assert host.top() is infobar and not Notifications.notifications


@pytest.mark.parametrize("family", ["oe-a", "common"])
def test_a_notice_whose_text_a_label_refuses_leaves_the_box_without_keys_after_standby(host, family):
    """The InfoBar opens the notice as it comes back from standby, outside any guard of the
    module that queued it: the open fails half-way, and POWER, like every key, reaches nothing."""
    host.av_family(family)
    infobar = host.top()
    host.press("POWER")
    Notifications.AddNotification(MessageBox, "Finished\ncaf\udce9", type=MessageBox.TYPE_INFO)
    with host.expect_crash() as crashes:
        host.press("POWER")
    assert any(p.kind == "failed-open" for p in crashes)
    assert host.top() is infobar and host.session.frozen() and not Notifications.notifications
    host.press("POWER")
    assert host.top() is infobar and host.session.frozen() and Standby.inStandby is None
    host.take_errors()              # the label's own refusal
