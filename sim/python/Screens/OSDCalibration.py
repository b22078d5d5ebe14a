"""The host's Position setup screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class OSDCalibration(PlainScreen):
    skin = plain_skin("OSDCalibration", "Position setup")
    TEXT = "Overscan of the on-screen display"
