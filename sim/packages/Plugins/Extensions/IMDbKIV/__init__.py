"""The IMDb plugin (stand-in): its translation function."""
from hostsim.core import translate


def _(txt):
    return translate(txt)
