"""The host's Video wizard screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class VideoWizard(PlainScreen):
    skin = plain_skin("VideoWizard", "Video wizard")
    TEXT = "Choose the video output, mode and refresh rate"
