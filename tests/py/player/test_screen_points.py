"""The player screen's resume points: the question at the start, the answer, the point stored
when playback stops, the reset, bookmarks cleared, and the position queries and seek."""
import json
import os

import pytest

from screen_support import (LONG, POINTS, TICKS, bar_visible, closed, film, film_source,  # noqa: F401
                            open_player, playing, scripted, start, workers_done)

QUESTION = "Do you want to resume this playback?\nResume position at "


def store(host, records):
    host.root.write(POINTS, json.dumps(records))


def stored(host, title="Film (2019)"):
    return json.loads(host.root.read(POINTS)).get(title)


@pytest.mark.parametrize("record,offered", [
    ({"last position": "9000000", "percent": "12.50"}, "00:01:40 (12.5%)"),
    ({"last position": 6000000, "percent": 0.0}, "00:01:06 (0.0%)"),
    ({"last position": 9000000.0, "percent": "45.60"}, "00:01:40 (45.6%)"),
    ({"last position": "9000000"}, "00:01:40"),
    ({"last position": "9000000", "percent": "n/a"}, "00:01:40"),
    ({"last position": 5999999, "percent": "1.00"}, None),
    ({"last position": "0", "percent": "0.0"}, None),
    ({"last position": "soon"}, None),
    ({"last position": 100 * 3600 * TICKS}, None),
    ({"percent": "1.00"}, None),
])
def test_the_resume_question(host, kp, film, record, offered):
    store(host, {"Film (2019)": record, "Other": {"last position": 1}})
    p = playing(host, kp, film)
    if offered is None:
        assert not p.cacheDialog.Shown and p.question is None
        return
    assert p.cacheDialog.Shown and p.question == "ResumePlay" and p.resumePoint == int(float(record["last position"]))
    assert p.cacheDialog["imgname"].getText() == "Resuming"
    assert p.cacheDialog["message"].getText() == QUESTION + offered
    assert not p.shown and p["dialogactions"].enabled
    host.advance(10000)                        # the start's auto-hide was cancelled
    assert p.cacheDialog.Shown


def test_a_damaged_points_file_asks_nothing(host, kp, film):
    host.root.write(POINTS, "{ damaged")
    p = playing(host, kp, film)
    assert not p.cacheDialog.Shown and p.isWatched == ""


@pytest.mark.parametrize("title,title2", [("Film - Trailer", " "), ("Film (2019)", "/media/hdd/TRAILERS")])
def test_trailers_keep_no_points(host, kp, film, title, title2):
    store(host, {title: {"last position": "9000000", "percent": "1.00"}})
    p = playing(host, kp, film, title, 4097, "", "", "", "", title2)
    assert not p.cacheDialog.Shown and not host.events("outside.stuff.nestedJsonConfigRead")
    host.advance(70000)
    p.clearLastPlayedPosition()
    host.press("STOP")
    host.run_pending()
    assert closed(p) and not host.events("outside.stuff.nestedJsonConfigWrite") and not host.events("service.seek")


def test_yes_resumes_there(host, kp, film):
    with open(film[:-4] + ".srt", "w") as f:
        f.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n")
    store(host, {"Film (2019)": {"last position": "9000000", "percent": "12.50"}})
    p = playing(host, kp, film)
    host.press("OK")
    assert host.events("service.seek")[-1].pts == 9000000
    assert bar_visible(p) and not p.cacheDialog.Shown and p["actions"].enabled
    host.advance(1000)
    assert host.events("outside.subtitles.playAfterSeek") and not p.refreshSubtitleTimer.isActive()
    host.advance(1999)
    assert bar_visible(p)
    host.advance(1)
    assert not p.shown


@pytest.mark.parametrize("keys", [["RIGHT", "OK"], ["EXIT"]])
def test_no_or_exit_leaves_playback_where_it_is(host, kp, film, keys):
    store(host, {"Film (2019)": {"last position": "9000000", "percent": "12.50"}})
    p = playing(host, kp, film)
    for k in keys:
        host.press(k)
    assert not p.cacheDialog.Shown and not host.events("service.seek") and p.question == "ResumePlay"


@pytest.mark.usefixtures("user_language")
@pytest.mark.parametrize("at,kept", [(5999999, False), (6000000, True), (7200000, True)])
def test_the_point_stored_on_stop(host, kp, film, at, kept):
    store(host, {"Film (2019)": {"last position": "100", "percent": "1.00", "bookmarks": [5]}, "Other": {"x": 1}})
    p = playing(host, kp, film)
    p.seekTo(at)
    host.press("PAUSE")
    host.press("STOP")
    host.run_pending()
    record = stored(host)
    if kept:
        assert record == {"last position": str(at), "percent": "%.2f" % (at * 100.0 / LONG), "bookmarks": [5]}
    else:
        assert record["last position"] == "100"
    assert stored(host, "Other") == {"x": 1}


def test_a_failed_write_says_so(host, kp, film):
    from Tools.KIVplayer import stuff
    p = playing(host, kp, film)
    p.seekTo(7200000)
    stuff.write_fail = "No space left on device"
    p.saveSeek()
    assert p.cacheDialog.Shown and p.cacheDialog["imgname"].getText() == "Error"
    assert p.cacheDialog["message"].getText() == "No space left on device" and p.cacheDialog["red"].visible
    host.press("OK")
    assert not p.cacheDialog.Shown
    p.clearLastPlayedPosition()
    assert p.cacheDialog.Shown and [e.pts for e in host.events("service.seek")] == [7200000]


@pytest.mark.parametrize("played,opener_waits", [("to the middle", False), ("to the end", True)])
def test_a_point_that_cannot_be_stored_on_stop_is_said_once_the_player_has_closed(host, kp, film, played,
                                                                                  opener_waits):
    from Screens.MessageBox import MessageBox
    from Tools.KIVplayer import stuff
    below = host.top()
    returned = []
    scripted(host, film, length=200 * TICKS)
    if opener_waits:
        p = host.open_with_callback(lambda *values: returned.append(values), kp.KIVplayer, film, "Film (2019)")
    else:
        p = open_player(host, kp, film)
    start(host, p)
    host.advance(100 * 1000)
    # the writer's reason names a file: the host's box shows it as the panes show such a name
    stuff.write_fail = "Read-only file system: " + os.fsdecode(b"/media/usb/caf\xe9/.points")
    if played == "to the end":
        p.seekTo(200 * TICKS)
        host.service.fire("evEOF")
    else:
        host.press("STOP")
    host.run_pending()
    box = host.top()
    assert isinstance(box, MessageBox) and box.type == MessageBox.TYPE_ERROR
    assert box.text == ("The position to resume from could not be stored.\n"
                        "Read-only file system: /media/usb/caf\ufffd/.points")
    # the player went first, as at every stop: the box is the screen below's
    assert closed(p) and host.stack()[-2] is below and host.events("nav.stop")
    assert returned == ([()] if opener_waits else [])       # the opener hears of the close as ever
    # the service that plays again speaks to nobody of the player's
    before = len(host.events("service.unpause"))
    for event in ("evSeekableStatusChanged", "evEOF", "evUpdatedInfo"):
        host.service.fire(event)
    host.advance(60000)                        # the box stays until it is read
    assert host.top() is box and len(host.events("service.unpause")) == before
    host.press("OK")
    host.run_pending()
    assert host.top() is below


def test_back_to_the_start(host, kp, film):
    store(host, {"Film (2019)": {"last position": "9000000", "percent": "12.50", "bookmarks": [9000000]}})
    p = playing(host, kp, film)
    host.press("EXIT")                         # no resuming
    p.clearLastPlayedPosition()
    assert stored(host) == {"last position": "0", "percent": "0.0", "bookmarks": [9000000]}
    assert host.events("service.seek")[-1].pts == 1


def ask_to_clear(host, p):
    p.KIVdialogStart(-1, "Question", "Are you sure? This action cannot be undone!", "question", False, True)
    p.question = "ClearBookmarks"
    host.press("OK")


@pytest.mark.parametrize("title,written", [("Film (2019)", True), ("Film - trailer", False)])
def test_yes_to_clearing_bookmarks(host, kp, film, title, written):
    store(host, {title: {"last position": "9000000", "percent": "12.50", "bookmarks": [5, 6]}})
    p = playing(host, kp, film, title)
    host.press("EXIT")
    ask_to_clear(host, p)
    assert not p.cacheDialog.Shown
    assert stored(host, title) == ({"last position": 1, "percent": 0, "bookmarks": []} if written else
                                   {"last position": "9000000", "percent": "12.50", "bookmarks": [5, 6]})


def test_bookmarks_that_cannot_be_cleared_say_so(host, kp, film):
    from Tools.KIVplayer import stuff
    p = playing(host, kp, film)
    stuff.write_fail = "Read-only file system"
    ask_to_clear(host, p)
    assert p.cacheDialog.Shown and p.cacheDialog["message"].getText() == "Read-only file system"


@pytest.mark.usefixtures("user_language")
def test_seek_and_position_queries(host, kp, film):
    p = playing(host, kp, film)
    assert p.getCurrentPosition() == 63000 and p.getCurrentPositionPercentage() == "0.01"
    assert p.length == (0, LONG)
    for where in ("900000", 900000, 900000.0, " 900000 "):
        p.seekTo(where)
    p.seekTo("later")
    assert [e.pts for e in host.events("service.seek")] == [900000] * 4
    p.seekTo(0)
    p.pauseService()
    assert p.getCurrentPosition() is None             # 0 counts as no position
    host.session.nav.stopService()
    assert (p.getCurrentPosition(), p.getCurrentPositionPercentage()) == (None, None)
    p.seekTo(5)
    assert len(host.events("service.seek")) == 5


def test_position_queries_of_a_service_without_seeking(host, kp, film):
    scripted(host, film, seek=False)
    p = open_player(host, kp, film)
    host.advance(300)
    assert (p.getCurrentPosition(), p.getCurrentPositionPercentage()) == (0, 0)
    p.seekTo(5)
    assert not host.events("service.seek")
