"""The host's Network adapters screen (stand-in)."""
from Screens._plain import PlainScreen, plain_skin


class NetworkAdapterSelection(PlainScreen):
    skin = plain_skin("NetworkAdapterSelection", "Network adapters")
    TEXT = "Network adapters of the box"
