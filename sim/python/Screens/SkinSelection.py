"""The host's Skin selection screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class SkinSelection(PlainScreen):
    skin = plain_skin("SkinSelection", "Skin selection")
    TEXT = "Installed skins"
