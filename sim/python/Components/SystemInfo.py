"""The host's capability registry. `SystemInfo` is a dict (the keys the tests set, on the host's
defaults); `BoxInfo` answers the box's identity items. Both stay the same objects across resets:
modules bind them at import. Tests reach them as host.system_info and host.box_info."""
from hostsim import core

SYSTEM_DEFAULTS = {"SWAPbydefault": False, "LCDSKINSetup": False}
BOX_DEFAULTS = {"model": "korvan4k"}

SystemInfo = dict(SYSTEM_DEFAULTS)
BOX = dict(BOX_DEFAULTS)


class _BoxInfo:
    def getItem(self, name, default=None):
        return BOX.get(name, default)

    def setItem(self, name, value, immutable=False):
        BOX[name] = value
        return True


BoxInfo = _BoxInfo()


@core.on_reset
def _reset():
    SystemInfo.clear()
    SystemInfo.update(SYSTEM_DEFAULTS)
    BOX.clear()
    BOX.update(BOX_DEFAULTS)
