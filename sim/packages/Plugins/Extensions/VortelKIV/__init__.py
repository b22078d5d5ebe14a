"""The vortel plugin (stand-in), the translation client's home: it declares the request time-out
that the client reads."""
from Components.config import config, ConfigSelection, ConfigSubsection

config.plugins.vortelkiv = ConfigSubsection()
config.plugins.vortelkiv.SmallTimeout = ConfigSelection([str(s) for s in range(1, 11)], "5")
