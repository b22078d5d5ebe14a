"""The player package's release-name parser (stand-in shell; the parse comes with stage S6)."""
from ._outside import later


def parse(name):
    later("S6", "PTN.parse")
