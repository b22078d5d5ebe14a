"""The video output. `getFramebufferScale()` gives the host's fixed-point pair (output aspect
times the other desktop side), for example (17280, 17280) for 16:9 on a 1920x1080 desktop:
only the ratio of the two numbers means anything."""
from hostsim import core

DEFAULTS = {"output_aspect": (16, 9), "aspect": 0}
# Shared by every instance; tests set values through host.av.
STATE = dict(DEFAULTS)


@core.on_reset
def _reset():
    STATE.clear()
    STATE.update(DEFAULTS)


class AVSwitch:
    def getOutputAspect(self):
        return tuple(STATE["output_aspect"])

    def getFramebufferScale(self):
        from enigma import getDesktop
        aspect = self.getOutputAspect()
        fb = getDesktop(0).size()
        return (aspect[0] * fb.height(), aspect[1] * fb.width())

    def setAspectRatio(self, value):
        STATE["aspect"] = value
        core.record("av.aspect", value=value)

    def getAspectRatioSetting(self):
        return STATE.get("aspect", 0)

    def setPolicy43(self, value):
        STATE["policy43"] = value

    def setPolicy169(self, value):
        STATE["policy169"] = value
