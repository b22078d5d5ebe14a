"""The host's Hard disk initialisation screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class HarddiskSelection(PlainScreen):
    skin = plain_skin("HarddiskSelection", "Hard disk initialisation")
    TEXT = "Hard disks of the box"
