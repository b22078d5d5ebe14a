"""The host's CCcam Info screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class CCcamInfoMain(PlainScreen):
    skin = plain_skin("CCcamInfoMain", "CCcam Info")
    TEXT = "CCcam information: ECM, clients, readers"
