"""The host's C++ video output switch, `eAVSwitch.getInstance()`: the aspect mode and the input
it shows (the encoder, or the AUX input the box switches to in standby: the TV shows nothing of
the box). Its state is what tests judge (host.av): "aspect" and "input"; "output_aspect" is the
TV's side of it, read by Components.AVSwitch. Integer parameters take an int only, as SWIG's."""
from hostsim import core

DEFAULTS = {"output_aspect": (16, 9), "aspect": 0, "input": 0}
# Shared by every instance; tests set values through host.av.
STATE = dict(DEFAULTS)


@core.on_reset
def _reset():
    STATE.clear()
    STATE.update(DEFAULTS)


def _int(value, method):
    if not isinstance(value, int):
        raise TypeError("in method 'eAVSwitch_%s', argument 2 of type 'int'" % method)
    return value


class eAVSwitch:
    _instance = None

    @classmethod
    def getInstance(cls):
        if cls._instance is None:
            cls._instance = eAVSwitch()
        return cls._instance

    def setAspectRatio(self, ratio):
        STATE["aspect"] = _int(ratio, "setAspectRatio")
        core.record("av.aspect", value=ratio)

    def setInput(self, val):
        STATE["input"] = _int(val, "setInput")
