from hostsim import core


def _state():
    import hostsim
    h = hostsim.host()
    return h.av if h is not None else {"scale": (1, 1)}


class AVSwitch:
    """Every instance shares the host's video-output state."""

    def getFramebufferScale(self):
        w, h = _state().get("scale", (1, 1))
        return (int(w), int(h))

    def setAspectRatio(self, value):
        _state()["aspect"] = value
        core.record("av.aspect", value=value)

    def getAspectRatioSetting(self):
        return _state().get("aspect", 0)

    def setPolicy43(self, value):
        _state()["policy43"] = value

    def setPolicy169(self, value):
        _state()["policy169"] = value
