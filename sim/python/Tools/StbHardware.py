"""Box hardware identity from /proc/stb/info under KIV_ROOT (scripted through host.stb)."""
from hostsim import boxfiles
from hostsim import core

ANSWERS = {}


@core.on_reset
def _reset():
    ANSWERS.clear()


def _answer(name, compute):
    if name in ANSWERS:
        value = ANSWERS[name]
        return value() if callable(value) else value
    return compute()


def getHWSerial():
    """The serial number of the box, "unknown" when it has none."""
    return _answer("getHWSerial", lambda: boxfiles.first_line("/proc/stb/info/sn")
                   or boxfiles.first_line("/proc/stb/info/serial") or "unknown")


def getBoxProcType():
    """The tuner configuration code ("10", "11", ...), "unknown" when the box does not tell."""
    return _answer("getBoxProcType",
                   lambda: (boxfiles.first_line("/proc/stb/info/type") or "unknown").lower())
