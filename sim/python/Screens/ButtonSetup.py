"""The host's Button setup screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class ButtonSetup(PlainScreen):
    skin = plain_skin("ButtonSetup", "Button setup")
    TEXT = "Functions of the remote control's buttons"
