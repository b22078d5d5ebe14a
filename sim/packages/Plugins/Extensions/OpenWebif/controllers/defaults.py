"""The web interface's defaults (stand-in): only its version. A test makes the plugin absent
with KIV_SIM_ABSENT (or by hiding this module in sys.modules)."""
OPENWEBIFVER = "OWIF 2.2.0"
