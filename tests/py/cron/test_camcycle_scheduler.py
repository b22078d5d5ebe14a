"""The scheduler screen driven by keys: checks, the dialog chain, the crontab it keeps."""
import os
import subprocess
import time

import pytest

from Screens.MessageBox import MessageBox

from cronfix import CRONTAB, check_crontab, crontab, line, messages, open_scheduler, set_clock
from waits import Gate

DAILY_NOTICE = ("Cam will be restarted every day at %s \n To manage auto timers go to \n - Menu \n"
                " - Timers \n - CronTimers")
WEEKLY_NOTICE = ("Cam will be restarted every week on %s at %s \n To manage auto timers go to \n"
                 " - Menu \n - Timers \n - CronTimers")
NO_CAM = "There is no cam to restart - install and/or start one!"
MISSING_CRON = "cronie is missing - installing it now"


def choose(host, cls_name, row):
    """Answers the open choice dialog by keys: `row` times DOWN, then OK."""
    assert type(host.top()).__name__ == cls_name
    for _ in range(row):
        host.press("DOWN")
    host.press("OK")


def close_notice(host):
    assert isinstance(host.top(), MessageBox)
    host.press("OK")


def daily(host, hour, minute):
    host.press("OK")
    choose(host, "camcycledialog", 0)
    set_clock(host, hour, minute)


def weekly(host, day, hour, minute):
    host.press("OK")
    choose(host, "camcycledialog", 1)
    choose(host, "restartdaydialog", day)
    set_clock(host, hour, minute)


# ---------------------------------------------------------------- construction

def test_under_another_skin_the_row_list_holds_the_one_row(host, cc, box, other_skin):
    s = open_scheduler(host, cc)
    assert cc.est is False and "list" not in s
    menu = s["menu"]
    assert isinstance(menu, cc.ExtrasList)
    [row] = menu.list
    assert row[0] == ("Configure camcycle", "chip.png") and row[-1][7] == "Configure camcycle"
    assert s["page"].getText() == " " and s["key_red"].getText() == "Back"
    assert s.getTitle() == "JB-Cam-Restarter"
    assert (s.instance.size().width(), s.instance.size().height()) == (850, 420)
    # the screen's own layout places its counter and the red key's label, with its own picture
    assert s["page"].instance is not None and s["key_red"].instance is not None
    [jb] = [e for e in host.events("pixmap.load") if e.path.endswith("jb_small.png")]
    assert jb.ok is True and jb.path.endswith("/Plugins/Extensions/tManager/pics/jb_small.png")
    host.press("RED")
    assert host.top() is not s


def test_a_corvel_without_the_screen_gets_the_own_layout(host, cc, box):
    """The active skin is Corvel but defines no JBCamcycle: the screen lays itself out."""
    import skin
    from cronfix import use_skin
    use_skin("Corvel")
    assert "JBCamcycle" not in skin.domScreens
    s = open_scheduler(host, cc)
    assert cc.est is False and "list" not in s and isinstance(s["menu"], cc.ExtrasList)
    assert host.events("screen.layout")[-1].skin_name == "JBCamcycle"
    assert (s.instance.size().width(), s.instance.size().height()) == (850, 420)
    host.press("OK")
    assert type(host.top()).__name__ == "camcycledialog"
    host.press("EXIT")
    host.press("EXIT")
    assert host.top() is not s


def test_under_corvel_the_skins_list_holds_the_row(host, cc, box, corvel):
    s = open_scheduler(host, cc)
    assert cc.est is True and "menu" not in s
    [(picture, title, description)] = s["list"].list
    assert picture.path.endswith("/Plugins/Extensions/tManager/pics/fhd/syssetup.png") and picture.cached
    assert (title, description) == ("Configure camcycle", "Configure how to handle script")
    assert s["page"].getText() == "Items: 1"
    assert s["key_red"].getText() == "Back"
    host.press("OK")
    assert type(host.top()).__name__ == "camcycledialog"
    host.press("EXIT")
    host.press("EXIT")
    assert host.top() is not s


def test_corvel_test_is_exact(host, cc, box, monkeypatch):
    """A skin folder without the trailing "/" is not Corvel."""
    corvel = host.root.map("/usr/share/enigma2/Corvel/")
    monkeypatch.setattr(cc, "resolveFilename", lambda scope, base="": corvel.rstrip("/"))
    s = open_scheduler(host, cc)
    assert cc.est is False and "menu" in s
    assert s["menu"].list[0][-1][1:5] == (60, 10, 450, 38)
    monkeypatch.setattr(cc, "resolveFilename", lambda scope, base="": corvel)
    assert cc.SimpleEntry("x", "chip.png")[-1][1:5] == (60, 5, 800, 38)
    host.press("EXIT")


def test_key_map(host, cc, box, other_skin):
    s = open_scheduler(host, cc)
    m = s["actions"]
    assert (m.contexts, m.prio) == (["SetupActions", "OkCancelActions", "ColorActions", "DirectionActions"], -2)
    assert {k: v.__name__ for k, v in m.actions.items()} == {"red": "cancel", "ok": "go", "cancel": "cancel"}
    host.press("EXIT")


def test_cancel_logs_and_closes_without_a_value(host, cc, box, other_skin, capsys):
    results = []
    host.open_with_callback(lambda *r: results.append(r), cc.JBCamcycle)
    capsys.readouterr()
    host.press("EXIT")
    assert results == [()]
    assert capsys.readouterr().out == "\n[menu] cancel\n\n"


# ---------------------------------------------------------------- the chain

@pytest.mark.parametrize("how,expected_line,notice,log", [
    (lambda h: daily(h, 4, 5), line("05", "04", "* * * "), DAILY_NOTICE % "04:05:00",
     "restart cam taeglich ein"),
    (lambda h: weekly(h, 0, 23, 59), line("59", "23", "* * 0 "), WEEKLY_NOTICE % ("Sunday", "23:59:00"),
     "restart cam woechentlich ein"),
    (lambda h: weekly(h, 6, 0, 0), line("00", "00", "* * 6 "), WEEKLY_NOTICE % ("Saturday", "00:00:00"),
     "restart cam woechentlich ein"),
], ids=["daily", "sunday", "saturday"])
def test_the_chain_writes_one_line_and_tells(host, cc, box, other_skin, capsys, how, expected_line,
                                              notice, log):
    s = open_scheduler(host, cc)
    capsys.readouterr()
    how(host)
    assert crontab(host) == expected_line
    check_crontab(host)
    assert os.stat(host.root.map(CRONTAB)).st_mode & 0o7777 == 0o600
    assert messages(host) == [(notice, MessageBox.TYPE_INFO, 20)]
    out = capsys.readouterr().out
    assert expected_line.decode() in out and out.rstrip("\n").endswith(log)
    close_notice(host)
    assert host.top() is s


def test_titles_and_answers_along_the_chain(host, cc, box, other_skin, capsys):
    from Plugins.Extensions.tManager.clockentry import JBClockentry
    s = open_scheduler(host, cc)
    host.translation("mark")
    capsys.readouterr()
    host.press("OK")
    assert host.top().text == "\u00abWhen should the cam restart?\u00bb"
    choose(host, "camcycledialog", 1)
    assert host.top().text == "\u00abSelect day!\u00bb"
    choose(host, "restartdaydialog", 3)
    dlg = host.top()
    assert isinstance(dlg, JBClockentry) and dlg.getTitle() == "\u00abPlease change camcycletime\u00bb"
    assert dlg.clockentry_time is s.restarttime and dlg.save_mask == 1
    now = time.localtime()
    hour, minute = s.restarttime.value
    assert (now.tm_hour * 60 + now.tm_min - hour * 60 - minute) % 1440 <= 1     # the time it was made
    set_clock(host, 12, 30)
    assert (s.helperrestartday, s.meshelperrestartday) == ("* * 3 ", "\u00abWednesday\u00bb")
    assert (s.helpstring, s.restime) == ("12:30:00", ["12", "30", "00"])
    assert messages(host)[0][0] == "\u00ab%s\u00bb" % WEEKLY_NOTICE % ("\u00abWednesday\u00bb", "12:30:00")
    out = capsys.readouterr().out
    assert "answer: 1\n" in out and "answer: 3\n" in out


def test_daily_then_weekly_leaves_the_weekly_line(host, cc, box, other_skin):
    open_scheduler(host, cc)
    daily(host, 4, 5)
    close_notice(host)
    assert s_helper(host) == "* * * "
    weekly(host, 2, 6, 15)
    assert crontab(host) == line("15", "06", "* * 2 ")
    check_crontab(host)


def s_helper(host):
    return host.stack()[-1].helperrestartdaily


@pytest.mark.parametrize("answer_yes", [True, False])
def test_switching_off(host, cc, box, other_skin, capsys, answer_yes):
    before = b"0 1 * * * /usr/bin/backup\n" + line("05", "04", "* * * ") + b"*/10 * * * * /bin/true\n"
    host.root.write(CRONTAB, before, mode=0o640)
    open_scheduler(host, cc)
    capsys.readouterr()
    host.press("OK")
    choose(host, "camcycledialog", 2)
    box_ = host.top()
    assert isinstance(box_, MessageBox) and box_.text == "switch off camcycle?"
    assert box_.type == MessageBox.TYPE_YESNO
    host.press("OK" if answer_yes else "DOWN")
    if not answer_yes:
        host.press("OK")
    if answer_yes:
        assert crontab(host) == b"0 1 * * * /usr/bin/backup\n*/10 * * * * /bin/true\n"
        check_crontab(host)
        assert os.stat(host.root.map(CRONTAB)).st_mode & 0o7777 == 0o640
        assert messages(host)[-1] == ("Camcycle is switched to off!", MessageBox.TYPE_INFO, 10)
        assert capsys.readouterr().out.rstrip("\n").endswith("Camcycle aus")
    else:
        assert crontab(host) == before
        assert messages(host)[-1] == ("action canceled", MessageBox.TYPE_ERROR, -1)
        assert "Camcycle aus" not in capsys.readouterr().out


def test_switching_off_without_a_crontab_makes_an_empty_one(host, cc, box, other_skin):
    s = open_scheduler(host, cc)
    s.delrestart(True)
    assert crontab(host) == b""
    assert os.stat(host.root.map(CRONTAB)).st_mode & 0o7777 == 0o600


# ---------------------------------------------------------------- checks before the chain

@pytest.mark.parametrize("layout", [
    {"cam": False, "clist": "oscam"},
    {"cam": True, "clist": None},
    {"cam": True, "clist": "no"},
    {"cam": True, "clist": "no\n"},
    {"cam": True, "clist": "oscam_nosky"},
    {"cam": True, "clist": "CCcam\nno"},
], ids=["no_cam_folder", "no_softcam_file", "no", "no_with_line_end", "no_inside_a_name", "two_lines"])
def test_no_running_softcam(host, cc, box, other_skin, layout):
    import shutil
    if not layout["cam"]:
        shutil.rmtree(host.root.map("/usr/script/cam"))
    if layout["clist"] is None:
        os.remove(host.root.map("/etc/clist.list"))
    else:
        host.root.write("/etc/clist.list", layout["clist"])
    open_scheduler(host, cc)
    host.root.mark()
    host.press("OK")
    assert messages(host) == [(NO_CAM, MessageBox.TYPE_INFO, 10)]
    assert host.root.changes() == {"created": [], "modified": [], "removed": []}
    host.advance(10000)
    assert type(host.top()).__name__ == "JBCamcycle"


@pytest.mark.parametrize("clist", ["oscam", "CCcam 2.3.0\n", ""])
def test_a_running_softcam_opens_the_choice(host, cc, box, other_skin, clist):
    host.root.write("/etc/clist.list", clist)
    open_scheduler(host, cc)
    host.press("OK")
    assert type(host.top()).__name__ == "camcycledialog"
    host.press("EXIT")


@pytest.mark.parametrize("steps,notice", [
    (["OK", "EXIT"], False),
    (["OK", "DOWN", "OK", "EXIT"], False),
    (["OK", "OK", "EXIT"], False),
    (["OK", "DOWN", "OK", "DOWN", "OK", "EXIT"], False),
    (["OK", "DOWN", "DOWN", "OK", "EXIT"], True),
], ids=["how_often", "weekday", "daily_time", "weekly_time", "off_question"])
def test_leaving_anywhere_changes_no_file(host, cc, box, other_skin, steps, notice):
    host.root.write(CRONTAB, b"0 1 * * * /a\n")
    s = open_scheduler(host, cc)
    host.root.mark()
    for key in steps:
        host.press(key)
    assert host.root.changes() == {"created": [], "modified": [], "removed": []}
    # leaving the off question is a No
    assert messages(host)[1:] == ([("action canceled", MessageBox.TYPE_ERROR, -1)] if notice else [])
    if notice:
        close_notice(host)
    assert host.top() is s


@pytest.mark.parametrize("call", [
    lambda s: s.camcycle(), lambda s: s.camcycle(None), lambda s: s.restartday(),
    lambda s: s.restartday(None), lambda s: s.restartday(7), lambda s: s.ClockentryClosed(),
    lambda s: s.ClockentryClosed(None), lambda s: s.ClockentryClosed2((False,)),
    lambda s: s.ClockentryClosed2(()), lambda s: s.setRestartTime(), lambda s: s.setRestartTime(-1),
])
def test_callbacks_without_a_value_change_nothing(host, cc, box, other_skin, call):
    s = open_scheduler(host, cc)
    host.root.mark()
    call(s)
    host.run_pending()
    assert host.root.changes() == {"created": [], "modified": [], "removed": []}
    assert host.top() is s


def test_off_question_closed_without_a_value_is_a_cancel(host, cc, box, other_skin):
    s = open_scheduler(host, cc)
    host.root.mark()
    s.delrestart()
    assert messages(host) == [("action canceled", MessageBox.TYPE_ERROR, -1)]
    assert host.root.changes()["created"] == []


def test_the_hour_the_user_set_on_the_day_summer_time_begins(host, cc, box, other_skin):
    """02:30 does not exist on 29 March 2026 in Belgrade: the timestamp says 03:30."""
    from Components.config import ConfigClock
    s = open_scheduler(host, cc)
    s.helperrestartdaily = "* * * "
    s.restarttime = ConfigClock(default=int(time.mktime((2026, 3, 28, 2, 30, 0, 0, 0, -1))))
    moved = int(time.mktime((2026, 3, 29, 2, 30, 0, 0, 0, -1)))
    assert time.localtime(moved).tm_hour == 3
    s.ClockentryClosed((True, moved))
    assert crontab(host) == line("30", "02", "* * * ")
    check_crontab(host)
    assert messages(host)[-1][0] == DAILY_NOTICE % "02:30:00"


# ---------------------------------------------------------------- the cron daemon

def opkg_lines(host):
    return [" ".join(c["argv"]) for c in host.commands() if c.get("tool") == "opkg"]


def test_missing_cron_daemon_is_installed_off_the_main_loop(host, cc, box, other_skin, tmp_path):
    os.remove(host.root.map("/etc/init.d/crond"))
    crond = host.root.map("/etc/init.d/crond")
    gate = Gate(tmp_path)
    host.tools.script("opkg", [{"match": "^install cronie$", "create": [crond], "wait_for": gate.path}])
    open_scheduler(host, cc)
    host.root.write("/etc/clist.list", "no")       # the softcam is not looked at
    host.press("OK")
    # the notice is up while opkg still runs
    assert messages(host) == [(MISSING_CRON, MessageBox.TYPE_INFO, 30)]
    assert not os.path.exists(crond)
    close_notice(host)
    host.press("OK")                                 # during the install: nothing new starts
    close_notice(host)
    gate.open()
    host.join_threads("installCronie")
    assert opkg_lines(host) == ["update", "install cronie"]
    assert os.path.exists(crond) and len(messages(host)) == 2
    assert type(host.top()).__name__ == "JBCamcycle"
    # installed: the next OK makes the checks again
    host.press("OK")
    assert messages(host)[-1] == (NO_CAM, MessageBox.TYPE_INFO, 10)
    close_notice(host)
    host.root.write("/etc/clist.list", "oscam")
    host.press("OK")
    assert type(host.top()).__name__ == "camcycledialog"
    host.press("EXIT")


def test_the_sandboxs_package_manager_installs_the_cron_daemon(host, cc, box, other_skin):
    # the simulator's opkg, unscripted, as a fresh sandbox meets it
    os.remove(host.root.map("/etc/init.d/crond"))
    open_scheduler(host, cc)
    host.press("OK")
    host.join_threads("installCronie")
    assert opkg_lines(host) == ["update", "install cronie"] and len(messages(host)) == 1
    close_notice(host)
    host.press("OK")
    assert type(host.top()).__name__ == "camcycledialog"
    host.press("EXIT")


@pytest.mark.parametrize("rules,calls", [
    ([{"match": "^update$", "exit": 255, "stderr": "cannot download\n"}], ["update"]),
    ([{"match": "^install", "exit": 1}], ["update", "install cronie"]),
], ids=["update_fails", "install_fails"])
def test_a_failed_install_is_reported(host, cc, box, other_skin, capsys, rules, calls):
    os.remove(host.root.map("/etc/init.d/crond"))
    host.tools.script("opkg", rules)
    open_scheduler(host, cc)
    host.press("OK")
    host.join_threads("installCronie")
    status = rules[0]["exit"]
    assert opkg_lines(host) == calls
    assert messages(host)[-1] == ("Installing cronie failed (exit status %d)." % status,
                                  MessageBox.TYPE_ERROR, -1)
    assert "opkg update && opkg install cronie: exit status %d" % status in capsys.readouterr().out
    close_notice(host)
    close_notice(host)
    # a new attempt may start
    host.tools.script("opkg", [])
    host.press("OK")
    host.join_threads("installCronie")
    assert opkg_lines(host) == calls + ["update", "install cronie"]
    close_notice(host)


# ---------------------------------------------------------------- the crontab as found

SCHED = line("05", "04", "* * * ")


@pytest.mark.parametrize("before,after", [
    (None, SCHED),
    (b"", SCHED),
    (b"0 1 * * * /usr/bin/backup\n30 2 * * 0 /bin/true\n",
     b"0 1 * * * /usr/bin/backup\n30 2 * * 0 /bin/true\n" + SCHED),
    (b"# camcycle.sh restarts the softcam\n0 1 * * * /a\n" + line("00", "03", "* * 4 "),
     b"0 1 * * * /a\n" + SCHED),
    (b"0 1 * * * /a\r\n0 2 * * * /b\r\n", b"0 1 * * * /a\r\n0 2 * * * /b\r\n" + SCHED),
    (b"0 1 * * * /opt/caf\xe9\xff\n", b"0 1 * * * /opt/caf\xe9\xff\n" + SCHED),
    (b"0 1 * * * /a", b"0 1 * * * /a\n" + SCHED),
], ids=["no_file", "empty", "other_jobs", "comment_naming_the_script", "crlf", "not_utf8",
        "no_final_line_end"])
def test_crontab_as_found(host, cc, box, other_skin, before, after):
    if before is not None:
        host.root.write(CRONTAB, before)
    open_scheduler(host, cc)
    daily(host, 4, 5)
    assert crontab(host) == after
    check_crontab(host)
    assert sorted(os.listdir(host.root.map("/etc/cron/crontabs"))) == ["root"]


def test_a_crontab_keeps_its_mode_and_a_link_its_target(host, cc, box, other_skin):
    real = host.root.write("/var/spool/cron/root", b"0 1 * * * /a\n", mode=0o640)
    os.symlink(real, host.root.map(CRONTAB))
    open_scheduler(host, cc)
    daily(host, 4, 5)
    assert os.path.islink(host.root.map(CRONTAB))
    with open(real, "rb") as f:
        assert f.read() == b"0 1 * * * /a\n" + SCHED
    assert os.stat(real).st_mode & 0o7777 == 0o640


def unwritable(folder):
    """A folder no file can be made in, also for root."""
    if os.geteuid() != 0:
        os.chmod(folder, 0o555)
        return lambda: os.chmod(folder, 0o755)
    import shutil
    if not shutil.which("chattr") or subprocess.run(["chattr", "+i", folder], capture_output=True).returncode != 0:
        pytest.skip("this file system cannot make a folder immutable")
    return lambda: subprocess.run(["chattr", "-i", folder], check=True)


def test_a_missing_crontab_folder_is_made_as_the_daemon_makes_it(host, cc, box, other_skin):
    """cronie makes its folder at its first start: a time set before that is kept all the same."""
    import shutil
    shutil.rmtree(host.root.map("/etc/cron"))
    open_scheduler(host, cc)
    daily(host, 4, 5)
    assert messages(host)[-1][0] == DAILY_NOTICE % "04:05:00"
    assert crontab(host) == line("05", "04", "* * * ")
    assert os.stat(host.root.map("/etc/cron/crontabs")).st_mode & 0o7777 == 0o700


@pytest.mark.parametrize("case", ["folder_cannot_be_made", "folder_unwritable", "crontab_is_a_folder"])
def test_a_crontab_that_cannot_be_written_stays(host, cc, box, other_skin, capsys, case):
    import shutil
    folder = host.root.map("/etc/cron/crontabs")
    undo = lambda: None
    if case == "folder_cannot_be_made":
        shutil.rmtree(host.root.map("/etc/cron"))
        host.root.write("/etc/cron", "not a folder\n")
        reason = "Not a directory"
    elif case == "folder_unwritable":
        host.root.write(CRONTAB, b"0 1 * * * /a\n")
        undo = unwritable(folder)
        reason = "Operation not permitted" if os.geteuid() == 0 else "Permission denied"
    else:
        os.mkdir(host.root.map(CRONTAB))
        reason = "Is a directory"
    try:
        open_scheduler(host, cc)
        host.root.mark()
        capsys.readouterr()
        daily(host, 4, 5)
        assert messages(host) == [("The crontab %s could not be written: %s" % (CRONTAB, reason),
                                   MessageBox.TYPE_ERROR, -1)]
        assert host.root.changes() == {"created": [], "modified": [], "removed": []}
        out = capsys.readouterr().out
        assert "restart cam taeglich ein" not in out and "camcycle: [Errno" in out
        close_notice(host)
        host.press("OK")
        choose(host, "camcycledialog", 2)
        host.press("OK")
        assert messages(host)[-1][1] == MessageBox.TYPE_ERROR
        assert host.root.changes() == {"created": [], "modified": [], "removed": []}
    finally:
        undo()
