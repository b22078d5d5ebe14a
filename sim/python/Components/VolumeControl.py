"""The host's volume control. `VolumeControl.instance` is the one object of the running host;
the stand-in's counts the calls (host.volume.calls). A test may set the instance to None, as on
an image that has none; a reset puts it back."""
from hostsim import core


class VolumeControl:
    instance = None

    def __init__(self, session=None):
        self.session = session
        self.calls = []
        self.volume = 50
        self.muted = False

    def volUp(self):
        self.calls.append("volUp")
        self.volume = min(100, self.volume + 5)

    def volDown(self):
        self.calls.append("volDown")
        self.volume = max(0, self.volume - 5)

    def volMute(self):
        self.calls.append("volMute")
        self.muted = not self.muted


_STAND_IN = VolumeControl()
VolumeControl.instance = _STAND_IN


@core.on_reset
def _reset():
    _STAND_IN.__init__()
    VolumeControl.instance = _STAND_IN
