"""Helpers of the scheduler's tests: paths, the crontab as bytes and cron's check of it, message
boxes opened, the time input answered by keys."""
import os
import subprocess

CRONTAB = "/etc/cron/crontabs/root"
SCRIPT = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/camcycle.sh"
PICS = "/usr/lib/enigma2/python/Plugins/Extensions/tManager/pics"


def use_skin(folder):
    from Components.config import config
    config.skin.primary_skin.value = folder + "/skin.xml"


def open_scheduler(host, cc):
    """Opens the screen; its own layout and Corvel's both place every widget it has."""
    return host.open(cc.JBCamcycle)


def crontab(host):
    with open(host.root.map(CRONTAB), "rb") as f:
        return f.read()


def check_crontab(host):
    """cron's own syntax check of the crontab (a dry run: -n installs nothing). crontab keeps
    only the first 100 bytes of a file's name: it is named from its own folder."""
    folder, name = os.path.split(host.root.map(CRONTAB))
    r = subprocess.run(["crontab", "-n", "./" + name], cwd=folder, capture_output=True, text=True)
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
