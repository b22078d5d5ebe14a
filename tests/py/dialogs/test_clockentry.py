"""The time-input dialog: timestamps, results and which elements it saves."""
import time

import pytest

from Components.config import ConfigClock, ConfigDateTime
from Plugins.Extensions.tManager.clockentry import JBClockentry


pytestmark = pytest.mark.usefixtures("fixed_zone")


def local(y, mo, d, h=0, mi=0, s=0):
    return int(time.mktime((y, mo, d, h, mi, s, 0, 0, -1)))


@pytest.mark.parametrize("date,extra,hm,expected", [
    ((2026, 6, 15, 18, 45, 17), 0, [7, 5], (2026, 6, 15, 7, 5)),
    ((2026, 1, 1, 0, 0, 1), 0, [23, 59], (2026, 1, 1, 23, 59)),
    ((2026, 12, 31, 23, 59, 59), 0, [0, 0], (2026, 12, 31, 0, 0)),
    ((2026, 10, 25, 12, 0), 0.75, [1, 30], (2026, 10, 25, 1, 30)),   # summer time ends that day
])
def test_timestamp_of_day_and_time(host, date, extra, hm, expected):
    # the zone is fixed by the fixture, so local times are computed here, not at collection
    expected = local(*expected)
    dlg = host.open(JBClockentry)
    ts = dlg.getTimestamp(local(*date) + extra, hm)
    assert ts == expected and isinstance(ts, int)
    assert time.localtime(ts).tm_sec == 0
    host.answer((False,), JBClockentry)


def open_dialog(host, *elements):
    results = []
    dlg = host.open_with_callback(lambda *r: results.append(r), JBClockentry, *elements)
    return dlg, results


def saved_and_cancelled(host):
    return ([e.value for e in host.events("config.save")],
            [e.value for e in host.events("config.cancel")])


@pytest.mark.parametrize("action", ["ok", "save"])
def test_time_element_only(host, action):
    t = ConfigClock(default=local(2026, 3, 2, 21, 15))
    dlg, results = open_dialog(host, t)
    assert dlg.save_mask == 1
    assert dlg.clockentry_time is t
    assert [row[1] for row in dlg["config"].list] == [t]
    host.send(action)
    (res,), = results
    assert len(res) == 2 and res[0] is True
    today = time.localtime()
    assert res[1] == local(today.tm_year, today.tm_mon, today.tm_mday, 21, 15)
    saves, cancels = saved_and_cancelled(host)
    assert saves == [[21, 15]] and cancels == []


def test_neither_element(host):
    before = time.time()
    dlg, results = open_dialog(host)
    assert dlg.save_mask == 0
    h, m = dlg.clockentry_time.value
    host.press("OK")
    (res,), = results
    day = time.localtime(before)
    assert res == (True, local(day.tm_year, day.tm_mon, day.tm_mday, h, m))
    assert saved_and_cancelled(host) == ([], [])


def test_date_element_only(host):
    d = ConfigDateTime(default=local(2027, 2, 10, 8, 0), formatstring="%d.%B %Y", increment=86400)
    dlg, results = open_dialog(host, None, d)
    assert dlg.save_mask == 2
    assert [row[1] for row in dlg["config"].list] == [dlg.clockentry_time]
    h, m = dlg.clockentry_time.value
    host.send("ok")
    (res,), = results
    assert res == (True, local(2027, 2, 10, h, m))
    saves, cancels = saved_and_cancelled(host)
    assert saves == [d.value] and cancels == []


@pytest.mark.parametrize("given,cancelled", [((), 0), (("time",), 1), (("time", "date"), 2)])
def test_cancel(host, given, cancelled):
    elements = []
    if "time" in given:
        elements.append(ConfigClock(default=local(2026, 3, 2, 6, 0)))
    if "date" in given:
        elements.append(ConfigDateTime(default=local(2026, 3, 2), formatstring="%d", increment=86400))
    dlg, results = open_dialog(host, *elements)
    host.press("EXIT")
    assert results == [((False,),)]
    saves, cancels = saved_and_cancelled(host)
    assert saves == [] and len(cancels) == cancelled


def test_texts_and_skin(host):
    dlg = host.open(JBClockentry)
    assert dlg["oktext"].getText() == "OK"
    assert dlg["canceltext"].getText() == "Cancel"
    assert dlg["config"].list[0][0] == "Time"
    s = dlg.instance.size()
    assert (s.width(), s.height()) == (400, 200)
    host.answer((False,), JBClockentry)


def test_second_module_name_is_the_same_dialog(host):
    from Plugins.Extensions.tManager.clockentry2 import JBClockentry as Second
    assert Second is not JBClockentry and Second.__name__ == "JBClockentry"
    results = []
    host.open_with_callback(lambda r: results.append(r), Second, ConfigClock(default=local(2026, 5, 5, 4, 3)))
    host.press("EXIT")
    assert results == [(False,)]


def test_time_typed_with_the_keys(host):
    t = ConfigClock(default=local(2026, 3, 2, 21, 15))
    dlg, results = open_dialog(host, t)
    for key in ("0", "7", "3", "0"):
        host.press(key)
    host.press("OK")
    (res,), = results
    today = time.localtime()
    assert res == (True, local(today.tm_year, today.tm_mon, today.tm_mday, 7, 30))
    assert saved_and_cancelled(host) == ([[7, 30]], [])
