"""The host's Input devices screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class InputDeviceSelection(PlainScreen):
    skin = plain_skin("InputDeviceSelection", "Input devices")
    TEXT = "Remote controls and keyboards of the box"
