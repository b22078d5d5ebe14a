"""The host's Flash online screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class FlashManager(PlainScreen):
    skin = plain_skin("FlashManager", "Flash online")
    TEXT = "Images of the feed and local images to flash"
