"""The simulator where a person found dead ends, in a pseudo-terminal: a film opened from the file
manager winds with [ and ] as the receiver's player does, } opens the host's manual seek and INFO
shows the lookup's answer; the control panel's Cron row installs the cron daemon and then opens
the scheduler, which keeps a time, and its Network Restart shows its window while the restart runs."""
import json
import os
import re
import shutil

import pytest

from simterm import SimTerminal
from waits import Gate, until

ESC = "\x1b"
DOWN, RIGHT, LEFT = "\x1b[B", "\x1b[C", "\x1b[D"


def marked(lines):
    """The selected row of the list that has the selection (lists may stand side by side)."""
    for line in lines:
        found = re.search(r"(?:^|\s)> (.*?)\s*(?:│|$)", line)
        if found:
            return found.group(1)
    return None


def select(term, row):
    """Moves the cursor down the focused list to the row that reads `row`."""
    lines = term.frame()
    for _ in range(12):
        if marked(lines) == row:
            return
        term.type(DOWN, settle=0)
        lines = term.wait_until(lambda now, was=marked(lines): marked(now) != was, "the next row")
    raise AssertionError("no row %r; last frame:\n%s" % (row, "\n".join(lines)))


@pytest.fixture(scope="module")
def root(tmp_path_factory):
    return tmp_path_factory.mktemp("dead-ends") / "root"


def shown(lines, needle):
    return any(needle in x for x in lines)


def panel_row(term, group, first, row):
    """OK on the control panel's detail row `row` of `group`, whose first detail row is `first`."""
    term.type(LEFT, settle=0)
    term.wait_for("> Cam Manager")
    select(term, group)
    term.type(RIGHT, settle=0)
    term.wait_for("> " + first)
    select(term, row)
    term.type("\r")


def test_a_film_from_the_file_manager_winds_seeks_and_shows_its_information(root):
    term = SimTerminal(root, 120, 40)
    try:                                                 # the sandbox is made by this first start
        term.wait_for("== KIVmain - FileManagerKIV (top)")
        term.type("q")
    finally:
        rc, out = term.finish()
    assert rc == 0, out
    with open(os.path.join(root, "etc", "enigma2", "settings"), "a") as f:
        f.write("config.plugins.filemanagerkiv.LeftPath=/media/hdd/movie/\n")
    term = SimTerminal(root, 120, 40)
    try:
        term.wait_for("== KIVmain - FileManagerKIV (top)")
        term.wait_for("sample.mkv")
        select(term, "sample.mkv")
        term.type("\r")
        lines = term.wait_for("== KIVplayer")
        names = ["[ seekBack", "] seekFwd", "{ seekBackManual", "} seekFwdManual"]  # a key and its name: a fixed blank
        term.wait_until(lambda now: all(any(n in x.replace("\u00a0", " ") for x in now) for n in names),
                        "the seek keys' names")
        # the receiver gives the seek keys on their release, which the start's notice lets through:
        # the film plays once the notice is gone (an arrow before then is the notice's)
        term.wait_until(lambda now: not shown(now, "Please wait..."), "the start's notice gone")
        term.type("][")                                  # asks for winding, which the player leaves
        lines = term.wait_for("== KIVplayer")
        assert not shown(lines, "no map took the key")
        term.type("}")                                   # held: the host's manual seek
        lines = term.wait_for("== Seekbar - Seek (top)")
        time_was = next(x for x in lines if "time:" in x)
        term.type(RIGHT * 5)
        term.wait_until(lambda now: any("time:" in x and x != time_was for x in now), "the cursor's new time")
        term.type("\r")
        term.wait_until(lambda now: not shown(now, "Seekbar"), "the seek bar gone")
        # INFO shows what the lookup gave (the sandbox's TMDb knows no film): as soon as it has
        # answered, and before that an empty overlay, as on the receiver
        for _ in range(50):
            term.type("i", settle=0)
            lines = term.wait_for("(hosted dialog)")
            if shown(lines, "No info"):
                break
            term.type(ESC, settle=0)
            term.wait_until(lambda now: not shown(now, "(hosted dialog)"), "the overlay gone")
        assert shown(lines, "name: sample") and shown(lines, "No info"), "\n".join(lines)
        term.type("q")
    finally:
        rc, out = term.finish()
    assert rc == 0 and "Traceback" not in out


def test_the_panels_cron_installs_the_daemon_and_network_restart_shows_its_window(root, tmp_path, monkeypatch):
    scripts = tmp_path / "scripts"
    scripts.mkdir()
    gate = Gate(tmp_path)
    (scripts / "networking.json").write_text(json.dumps(
        [{"match": "^start$", "wait_for": gate.path, "stdout": "done.\n"}]))
    monkeypatch.setenv("KIV_SIM_TOOL_SCRIPT", str(scripts))
    crond = os.path.join(root, "etc", "init.d", "crond")
    if os.path.exists(crond):
        os.remove(crond)
    shutil.rmtree(os.path.join(root, "etc", "cron"), ignore_errors=True)
    term = SimTerminal(root, 120, 40, ["--demo", "panel"])
    try:
        term.wait_for("> Cam Manager")
        panel_row(term, "Cam Manager", "Run CAM Manger", "Cron")
        term.wait_for("== JBCamcycle")
        term.type("\r")
        term.wait_for("cronie is missing - installing it now")
        until(lambda: os.path.exists(crond), "the cron daemon's start script")
        term.type(ESC)
        term.wait_until(lambda now: not shown(now, "cronie is missing"), "the notice gone")
        term.type("\r")                                  # installed: the scheduler's question
        term.wait_for("== camcycledialog")
        term.type("\r")                                  # daily, at 04:05
        term.wait_for("== JBClockentry")
        term.type("0405")
        term.type("\x1bOQ")                              # GREEN keeps the time
        term.wait_for("Cam will be restarted every day at 04:05:00")
        with open(os.path.join(root, "etc", "cron", "crontabs", "root")) as f:
            assert f.read().startswith("05 04 * * * /usr/lib/enigma2/python/Plugins/Extensions/tManager/camcycle.sh")
        term.type(ESC)
        term.wait_until(lambda now: not shown(now, "Cam will be restarted"), "the notice gone")
        term.type(ESC)
        term.wait_until(lambda now: not shown(now, "JBCamcycle"), "the scheduler gone")
        panel_row(term, "Network", "Network Interface", "Network Restart")
        term.wait_for("Please wait while your network is restarting...")
        term.wait_for("/etc/init.d/networking start")     # its lines in the log strip
        gate.open()
        lines = term.wait_until(lambda now: not shown(now, "JBNetrestart"), "the restart's end")
        assert shown(lines, "== tManager")
        term.type("q")
    finally:
        rc, out = term.finish()
    assert rc == 0 and "Traceback" not in out


def test_the_panel_from_the_plugin_menu_has_what_its_demo_has(root):
    """The default scenario's sandbox: Cron finds a cam to restart, the general network
    information runs its script and the disk check reads the partition table."""
    term = SimTerminal(root, 120, 40)
    try:
        term.wait_for("== KIVmain - FileManagerKIV (top)")
        term.type(ESC)
        term.wait_for("m (MENU) lists the plugins")
        term.type("m")
        term.wait_for("== PluginMenu")
        select(term, "tManager")
        term.type("\r")
        term.wait_for("> Cam Manager")
        panel_row(term, "Cam Manager", "Run CAM Manger", "Cron")
        term.wait_for("== JBCamcycle")
        term.type(ESC)
        term.wait_until(lambda now: not shown(now, "JBCamcycle"), "the scheduler gone")
        panel_row(term, "Network", "Network Interface", "General Network Info")
        lines = term.wait_for("Execution finished")
        assert shown(lines, "general") and not shown(lines, "not found"), "\n".join(lines)
        assert not shown(lines, "There is no cam") and not shown(lines, "partitions")
        term.type("q")
    finally:
        rc, out = term.finish()
    assert rc == 0 and "Traceback" not in out
