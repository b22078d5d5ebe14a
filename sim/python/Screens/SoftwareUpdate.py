"""The host's Software update screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class SoftwareUpdate(PlainScreen):
    skin = plain_skin("SoftwareUpdate", "Software update")
    TEXT = "Checking the feed for updates"
