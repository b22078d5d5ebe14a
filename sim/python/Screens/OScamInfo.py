"""The host's OScam Info screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class OscamInfoMenu(PlainScreen):
    skin = plain_skin("OscamInfoMenu", "OScam Info")
    TEXT = "OScam information: ECM, clients, readers, log"
