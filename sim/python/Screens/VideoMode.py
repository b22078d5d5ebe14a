"""The host's Video settings screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class VideoSetup(PlainScreen):
    skin = plain_skin("VideoSetup", "Video settings")
    TEXT = "Video output, resolution and refresh rate"
