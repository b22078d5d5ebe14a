"""The host's Full image backup screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class ImageBackup(PlainScreen):
    skin = plain_skin("ImageBackup", "Full image backup")
    TEXT = "A backup of the whole image"
