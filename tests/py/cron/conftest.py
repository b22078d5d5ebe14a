"""The softcam restart scheduler over a root laid out like the receiver: the cron daemon's start
script, a softcam folder, the softcam file, the control panel's pictures and a crontab."""
import os
import subprocess
import time

import pytest

CRONTAB = "/etc/cron/crontabs/root"
SCRIPT = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/camcycle.sh"
PICS = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics"

# The active skin's own definition of the scheduler, as Corvel has it.
CORVEL_SCREEN = """
<screen name="JBCamcycle" position="0,0" size="1920,1080">
    <widget source="list" render="Listbox" position="100,100" size="800,600" scrollbarMode="showOnDemand"/>
    <widget name="page" position="100,720" size="300,40" font="Regular;27"/>
    <widget name="key_red" position="100,1000" size="300,50" font="Regular;27"/>
</screen>"""


@pytest.fixture(autouse=True)
def fixed_zone():
    old = os.environ.get("TZ")
    os.environ["TZ"] = "Europe/Belgrade"
    time.tzset()
    yield
    if old is None:
        os.environ.pop("TZ")
    else:
        os.environ["TZ"] = old
    time.tzset()


@pytest.fixture
def cc(host):
    from Plugins.Extensions.tManager import camcycle
    return camcycle


def use_skin(folder):
    from Components.config import config
    config.skin.primary_skin.value = folder + "/skin.xml"


@pytest.fixture
def other_skin(host):
    """Any skin but Corvel: the scheduler draws its row with its own list."""
    use_skin("Other")


@pytest.fixture
def corvel(host):
    """Corvel is active and defines the scheduler's screen."""
    import skin
    use_skin("Corvel")
    skin.dom_screens["JBCamcycle"] = skin._screens_of(CORVEL_SCREEN)[0]
    yield
    skin.dom_screens.pop("JBCamcycle", None)


@pytest.fixture
def box(host):
    """Cron daemon installed, a softcam running, the panel's pictures in place."""
    host.root.write("/etc/init.d/crond", "#!/bin/sh\n")
    host.root.mkdir("/usr/script/cam")
    host.root.write("/etc/clist.list", "oscam")
    host.root.mkdir("/etc/cron/crontabs")
    host.root.link_image(PICS)
    return host.root


def open_scheduler(host, cc):
    """Opens the screen; under any skin but Corvel its inline skin places only the row list, so
    the host reports the two widgets it has no place for."""
    s = host.open(cc.JBCamcycle)
    if not cc.est:
        assert sorted(host.take_warnings()) == [
            "component key_red not found in skin of screen JBCamcycle",
            "component page not found in skin of screen JBCamcycle"]
    return s


def crontab(host):
    with open(host.root.map(CRONTAB), "rb") as f:
        return f.read()


def check_crontab(host):
    """cron's own syntax check of the crontab (a dry run: -n installs nothing)."""
    r = subprocess.run(["crontab", "-n", host.root.map(CRONTAB)], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr


def line(minute, hour, tail):
    return ("%s %s %s%s \n" % (minute, hour, tail, SCRIPT)).encode()


def messages(host):
    """(text, type, timeout) of every message box opened."""
    from Screens.MessageBox import MessageBox
    out = []
    for e in host.events("screen.open"):
        if e.cls is MessageBox:
            kw = dict(e.kwargs)
            args = list(e.args)
            text = args.pop(0)
            kind = args.pop(0) if args else kw.get("type", MessageBox.TYPE_YESNO)
            out.append((text, kind, kw.get("timeout", -1)))
    return out


def set_clock(host, hour, minute):
    """Types the time into the open time input and confirms it."""
    from Plugins.Extensions.tManager.clockentry import JBClockentry
    assert isinstance(host.top(), JBClockentry)
    for digit in "%02d%02d" % (hour, minute):
        host.press(digit)
    host.press("GREEN")
